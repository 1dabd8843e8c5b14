<?xml version="1.0" encoding="utf-8"?>
<!-- A flip switch: its housing (0) turns on for good when fluid reaches it. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-1.5 0.2"/>
      <Point pos="1.5 0.2"/>
      <Point pos="1.5 -1.4"/>
      <Point pos="-1.5 -1.4"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tovik/Objects/switch_base.sprite" pos="0 0" angle="0" gridSize="3 3" drawLayer="mid"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="switch"/>
    <Property name="FluidsCollide" value="1"/>
    <Property name="SwitchType" value="flip"/>
  </DefaultProperties>
</InteractiveObject>
