<?xml version="1.0" encoding="utf-8"?>
<!-- A pipe that pours while the player holds a finger on it. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-0.75 -0.9"/>
      <Point pos="-0.75 1"/>
      <Point pos="0.75 1"/>
      <Point pos="0.75 -0.9"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tovik/Objects/touch_spout.sprite" pos="0 0" angle="0" gridSize="2 2" drawLayer="mid"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="spout"/>
    <Property name="SpoutType" value="touchspout"/>
    <Property name="FluidType" value="water"/>
    <Property name="OffsetToMouth" value="0 -1.3"/>
    <Property name="ExpulsionAngle" value="-90"/>
    <Property name="ExpulsionAngleVariation" value="6"/>
    <Property name="OffsetVariation" value="0.2"/>
    <Property name="ParticleSpeed" value="4"/>
    <Property name="ParticlesPerSecond" value="20"/>
  </DefaultProperties>
</InteractiveObject>
