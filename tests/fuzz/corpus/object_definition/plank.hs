<?xml version="1.0" encoding="utf-8"?>
<!-- A wooden plank six units long with a bolt behind its middle; levels pin
     it or run it along a path. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-3 -0.5"/>
      <Point pos="-3 0.5"/>
      <Point pos="3 0.5"/>
      <Point pos="3 -0.5"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tovik/Objects/plank.sprite" pos="0 0" angle="0" gridSize="6 1" drawLayer="front"/>
    <Sprite filename="/Tovik/Objects/bolt.sprite" pos="0 0" angle="0" gridSize="0.5 0.5" isBackground="true"/>
  </Sprites>
  <DefaultProperties>
    <Property name="MotorMoveSpeed" value="2"/>
    <Property name="VelDamping" value="0.95"/>
  </DefaultProperties>
</InteractiveObject>
