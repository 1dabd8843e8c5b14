<?xml version="1.0" encoding="utf-8"?>
<!-- A mirror plate: its top face (edge 0 of shape 0) reflects beams; its other edges stop them. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-2 0.5"/>
      <Point pos="2 0.5"/>
      <Point pos="2 -0.5"/>
      <Point pos="-2 -0.5"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tovik/Objects/mirror.sprite" pos="0 0" angle="0" gridSize="4 4" drawLayer="mid"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="mirror"/>
    <Property name="MirrorShapeIndex" value="0"/>
    <Property name="MirrorStartPoint" value="0"/>
    <Property name="MirrorPointCount" value="1"/>
  </DefaultProperties>
</InteractiveObject>
