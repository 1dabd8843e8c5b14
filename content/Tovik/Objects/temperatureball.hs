<?xml version="1.0" encoding="utf-8"?>
<!-- A cold temperature ball: ten points of radius 1.5 held across by five springs; it spends itself on the first pool or ice it touches. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="0 1.5"/>
      <Point pos="0.8817 1.2135"/>
      <Point pos="1.4266 0.4635"/>
      <Point pos="1.4266 -0.4635"/>
      <Point pos="0.8817 -1.2135"/>
      <Point pos="0 -1.5"/>
      <Point pos="-0.8817 -1.2135"/>
      <Point pos="-1.4266 -0.4635"/>
      <Point pos="-1.4266 0.4635"/>
      <Point pos="-0.8817 1.2135"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tovik/Objects/ball_cold.sprite" pos="0 0" angle="0" gridSize="3 3" drawLayer="back" visible="false"/>
  </Sprites>
  <UVs>
    <UV pos="0.5 0"/>
    <UV pos="0.7939 0.0955"/>
    <UV pos="0.9755 0.3455"/>
    <UV pos="0.9755 0.6545"/>
    <UV pos="0.7939 0.9045"/>
    <UV pos="0.5 1"/>
    <UV pos="0.2061 0.9045"/>
    <UV pos="0.0245 0.6545"/>
    <UV pos="0.0245 0.3455"/>
    <UV pos="0.2061 0.0955"/>
    <UV pos="0.5 0.5"/>
  </UVs>
  <VertIndices>
    <Vert index="0"/>
    <Vert index="10"/>
    <Vert index="1"/>
    <Vert index="10"/>
    <Vert index="2"/>
    <Vert index="10"/>
    <Vert index="3"/>
    <Vert index="10"/>
    <Vert index="4"/>
    <Vert index="10"/>
    <Vert index="5"/>
    <Vert index="10"/>
    <Vert index="6"/>
    <Vert index="10"/>
    <Vert index="7"/>
    <Vert index="10"/>
    <Vert index="8"/>
    <Vert index="10"/>
    <Vert index="9"/>
    <Vert index="10"/>
    <Vert index="0"/>
  </VertIndices>
  <DefaultProperties>
    <Property name="Type" value="temperatureball"/>
    <Property name="InternalSpring0" value="0 5 400 1"/>
    <Property name="InternalSpring1" value="1 6 400 1"/>
    <Property name="InternalSpring2" value="2 7 400 1"/>
    <Property name="InternalSpring3" value="3 8 400 1"/>
    <Property name="InternalSpring4" value="4 9 400 1"/>
    <Property name="TemperatureType" value="cold"/>
  </DefaultProperties>
</InteractiveObject>
