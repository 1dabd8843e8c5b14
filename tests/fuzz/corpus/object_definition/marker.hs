<?xml version="1.0" encoding="utf-8"?>
<!-- An invisible wedge: a shape with no sprites, for levels and tests. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-2 0"/>
      <Point pos="0 2"/>
      <Point pos="2 0"/>
    </Shape>
  </Shapes>
  <DefaultProperties>
    <Property name="IgnoreInEditorObjectSelect" value="1"/>
  </DefaultProperties>
</InteractiveObject>
