<?xml version="1.0" encoding="utf-8"?>
<!-- A drain grate that swallows the fluid reaching it. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-0.4 -0.95"/>
      <Point pos="-0.95 -0.4"/>
      <Point pos="-0.95 0.4"/>
      <Point pos="-0.4 0.95"/>
      <Point pos="0.4 0.95"/>
      <Point pos="0.95 0.4"/>
      <Point pos="0.95 -0.4"/>
      <Point pos="0.4 -0.95"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tovik/Objects/drain.sprite" pos="0 0" angle="0" gridSize="2 2" drawLayer="back" isBackground="true"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="spout"/>
    <Property name="SpoutType" value="drain"/>
  </DefaultProperties>
</InteractiveObject>
