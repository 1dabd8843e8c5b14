<?xml version="1.0" encoding="utf-8"?>
<!-- The balloon vacuum: a tube (shape 0) whose mouth (shape 1) swallows fluid and takes the balloon; it sucks downwards from the mouth. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-1.5 3"/>
      <Point pos="1.5 3"/>
      <Point pos="1.5 -1"/>
      <Point pos="-1.5 -1"/>
    </Shape>
    <Shape>
      <Point pos="-1.2 -1"/>
      <Point pos="1.2 -1"/>
      <Point pos="1.2 -1.6"/>
      <Point pos="-1.2 -1.6"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tovik/Objects/puffkin_vacuum.sprite" pos="0 0.7" angle="0" gridSize="3 4.6" drawLayer="mid"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="puffkinvacuum"/>
    <Property name="TriggerShapeIndex" value="1"/>
    <Property name="VacuumBaseAngle" value="-90"/>
    <Property name="VacuumCenterOffsetA" value="-1 -1.6"/>
    <Property name="VacuumCenterOffsetB" value="1 -1.6"/>
    <Property name="VacuumMaxD" value="10"/>
    <Property name="VacuumForce" value="40"/>
    <Property name="VacuumOn" value="1"/>
  </DefaultProperties>
</InteractiveObject>
