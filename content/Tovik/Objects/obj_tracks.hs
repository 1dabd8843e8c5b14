<?xml version="1.0" encoding="utf-8"?>
<!-- The rail laid along the motor path of an object that runs on one: thin,
     drawn behind the object and solid to nothing. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-1 -0.25"/>
      <Point pos="-1 0.25"/>
      <Point pos="1 0.25"/>
      <Point pos="1 -0.25"/>
    </Shape>
  </Shapes>
  <DefaultProperties>
    <Property name="Type" value="pipe"/>
    <Property name="PipeType" value="segmented"/>
    <Property name="PipeWidth" value="0.5"/>
    <Property name="GenerateCollision" value="0"/>
    <Property name="SegmentedSpritesAreForeground" value="0"/>
    <Property name="SegmentedSprite_StraightName" value="/Tovik/Textures/pipes_texture.png"/>
    <Property name="SegmentedCorners" value="90:/Tovik/Textures/pipe_elbow_90,135:/Tovik/Textures/pipe_elbow_45,180:-"/>
    <Property name="SegmentedSprite_CornerScaleFactor" value="2.5"/>
    <Property name="IgnoreInEditorObjectSelect" value="1"/>
  </DefaultProperties>
</InteractiveObject>
