<?xml version="1.0" encoding="utf-8"?>
<!-- A smooth pipe: one copper tube along Bezier curves (start, two controls,
     end, ...). Its shape is replaced by the outline. -->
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
    <Property name="PipeType" value="smooth"/>
    <Property name="PipeWidth" value="1.8"/>
    <Property name="Smooth_SegmentsPerCurve" value="12"/>
    <Property name="Smooth_Texture" value="/Tovik/Textures/pipe_tube.png"/>
  </DefaultProperties>
</InteractiveObject>
