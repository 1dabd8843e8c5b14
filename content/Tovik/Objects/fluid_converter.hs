<?xml version="1.0" encoding="utf-8"?>
<!-- A converter: the window shows the fluid its spouts pour; a dynamic one turns to the next fluid at a touch. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-0.9 -0.9"/>
      <Point pos="-0.9 0.9"/>
      <Point pos="0.9 0.9"/>
      <Point pos="0.9 -0.9"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tovik/Objects/converter_steam.sprite" pos="0 0" angle="0" gridSize="2 2" drawLayer="mid" isBackground="true"/>
    <Sprite filename="/Tovik/Objects/converter_water.sprite" pos="0 0" angle="0" gridSize="2 2" drawLayer="mid" isBackground="true"/>
    <Sprite filename="/Tovik/Objects/converter_ooze.sprite" pos="0 0" angle="0" gridSize="2 2" drawLayer="mid" isBackground="true"/>
    <Sprite filename="/Tovik/Objects/converter_handle.sprite" pos="1.3 0" angle="0" gridSize="1.2 1.2" drawLayer="front" isBackground="true"/>
    <Sprite filename="/Tovik/Objects/converter_body.sprite" pos="0 0" angle="0" gridSize="2 2" drawLayer="back"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="fluidconverter"/>
    <Property name="SpriteIndexSteam" value="0"/>
    <Property name="SpriteIndexWater" value="1"/>
    <Property name="SpriteIndexBlackOoze" value="2"/>
    <Property name="HandleSpriteIndex" value="3"/>
    <Property name="FluidType" value="water"/>
  </DefaultProperties>
</InteractiveObject>
