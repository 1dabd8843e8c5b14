<?xml version="1.0" encoding="utf-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-1 -0.9"/>
      <Point pos="-1 0.9"/>
      <Point pos="1 0.9"/>
    </Shape>
  </Shapes>
  <DefaultProperties>
    <Property name="PipeType" value="segmented"/>
    <Property name="SegmentedCorners" value="90:/Tovik/Textures/pipe_elbow_90,135:x,bad"/>
    <Property name="SegmentedSpritesAddEndcaps" value="1"/>
    <Property name="SegmentedSprite_EndSegmentMinDistance" value="3"/>
    <Property name="PathPoints" value="0 0,4 0,4 0,4 3,x,-2 6"/>
  </DefaultProperties>
</InteractiveObject>
