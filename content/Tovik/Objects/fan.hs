<?xml version="1.0" encoding="utf-8"?>
<!-- A fan: a housing (0) with a gear (1) and blades behind (background 0). Its mouth is the top edge of its shape; the zone blows upwards. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-1.5 1"/>
      <Point pos="1.5 1"/>
      <Point pos="1.5 -1"/>
      <Point pos="-1.5 -1"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tovik/Objects/fan_housing.sprite" pos="0 0" angle="0" gridSize="3 2" drawLayer="mid"/>
    <Sprite filename="/Tovik/Objects/fan_gear.sprite" pos="-1.1 -0.6" angle="0" gridSize="0.9 0.9" drawLayer="front"/>
    <Sprite filename="/Tovik/Objects/fan_blades.sprite" pos="0 0.3" angle="0" gridSize="2.6 1.2" drawLayer="back" isBackground="true"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="fan"/>
    <Property name="Gears" value="1"/>
    <Property name="Fans" value="0"/>
    <Property name="VacuumBaseAngle" value="90"/>
    <Property name="VacuumCenterOffsetA" value="-1 1"/>
    <Property name="VacuumCenterOffsetB" value="1 1"/>
    <Property name="VacuumMaxD" value="10"/>
    <Property name="VacuumForce" value="30"/>
    <Property name="VacuumBlows" value="1"/>
    <Property name="VacuumOn" value="1"/>
  </DefaultProperties>
</InteractiveObject>
