<?xml version="1.0" encoding="utf-8"?>
<!-- An area the level covers with algae as it loads. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-2 1.5"/>
      <Point pos="2 1.5"/>
      <Point pos="2 -1.5"/>
      <Point pos="-2 -1.5"/>
    </Shape>
  </Shapes>
  <Sprites>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="algaehider"/>
    <Property name="AlgaeCount" value="12"/>
  </DefaultProperties>
</InteractiveObject>
