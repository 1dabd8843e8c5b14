<?xml version="1.0" encoding="utf-8"?>
<InteractiveObject>
  <DefaultProperties>
    <Property name="PipeType" value="smooth"/>
    <Property name="Smooth_SegmentsPerCurve" value="1"/>
    <Property name="Smooth_Texture" value="/Tovik/Textures/pipe_tube.png"/>
    <Property name="PathPoints" value="0 0,0 4,6 4,6 0,6 -4,12 -4,12 0"/>
    <Property name="GenerateCollision" value="0"/>
  </DefaultProperties>
</InteractiveObject>
