<?xml version="1.0" encoding="utf-8"?>
<!-- A momentary switch: its housing (0) and two buttons (1, 2) that slide in while fluid presses them. -->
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
    <Sprite filename="/Tovik/Objects/switch_button.sprite" pos="-2.2 3.2" angle="0" gridSize="1.2 1.2" drawLayer="mid"/>
    <Sprite filename="/Tovik/Objects/switch_button.sprite" pos="2.2 3.2" angle="0" gridSize="1.2 1.2" drawLayer="mid"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="switch"/>
    <Property name="FluidsCollide" value="1"/>
    <Property name="SwitchType" value="momentary"/>
    <Property name="Button0" value="1"/>
    <Property name="Button1" value="2"/>
  </DefaultProperties>
</InteractiveObject>
