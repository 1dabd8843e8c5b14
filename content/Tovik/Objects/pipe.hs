<?xml version="1.0" encoding="utf-8"?>
<!-- A segmented pipe: straight pieces along the level's "PathPoints" with a
     bolted collar at every turn. Its shape is replaced by the outline. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-1 -0.9"/>
      <Point pos="-1 0.9"/>
      <Point pos="1 0.9"/>
      <Point pos="1 -0.9"/>
    </Shape>
  </Shapes>
  <DefaultProperties>
    <Property name="Type" value="pipe"/>
    <Property name="PipeType" value="segmented"/>
    <Property name="PipeWidth" value="1.8"/>
    <Property name="SegmentedSprite_StraightName" value="/Tovik/Textures/pipes_texture.png"/>
    <Property name="SegmentedCorners" value="90:/Tovik/Textures/pipe_elbow_90,135:/Tovik/Textures/pipe_elbow_45,180:-"/>
    <Property name="SegmentedSprite_CornerScaleFactor" value="3.5"/>
    <Property name="IgnoreInEditorObjectSelect" value="0"/>
  </DefaultProperties>
</InteractiveObject>
