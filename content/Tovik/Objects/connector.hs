<?xml version="1.0" encoding="utf-8"?>
<!-- A funnel that sucks fluid in over its rim and passes it to the spouts it feeds. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-0.4 -1"/>
      <Point pos="-0.9 0.8"/>
      <Point pos="0.9 0.8"/>
      <Point pos="0.4 -1"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tovik/Objects/connector.sprite" pos="0 0" angle="0" gridSize="2 2" drawLayer="mid"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="spout"/>
    <Property name="SpoutType" value="connector"/>
    <Property name="VacuumMaxD" value="4"/>
    <Property name="VacuumForce" value="20"/>
    <Property name="VacuumMaxForce" value="50"/>
    <Property name="VacuumMinAngle" value="-35"/>
    <Property name="VacuumMaxAngle" value="35"/>
    <Property name="VacuumBaseAngle" value="90"/>
    <Property name="VacuumCenterOffsetA" value="-0.6 0.8"/>
    <Property name="VacuumCenterOffsetB" value="0.6 0.8"/>
    <Property name="VacuumOn" value="1"/>
  </DefaultProperties>
</InteractiveObject>
