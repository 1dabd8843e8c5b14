<?xml version="1.0" encoding="utf-8"?>
<!-- The rail of an object that falls while it runs: a thin smooth tube,
     solid to nothing. -->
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
    <Property name="PipeType" value="smooth"/>
    <Property name="PipeWidth" value="0.5"/>
    <Property name="GenerateCollision" value="0"/>
    <Property name="Smooth_SegmentsPerCurve" value="8"/>
    <Property name="Smooth_Texture" value="/Tovik/Textures/pipe_tube.png"/>
    <Property name="IgnoreInEditorObjectSelect" value="1"/>
  </DefaultProperties>
</InteractiveObject>
