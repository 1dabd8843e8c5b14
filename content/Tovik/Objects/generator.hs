<?xml version="1.0" encoding="utf-8"?>
<!-- A generator: a housing (background 0) with a gear (1) and a meter (2) behind its window. Connector spouts feed it; the doors it is linked to light as it takes fluid in. -->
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
    <Sprite filename="/Tovik/Objects/generator_body.sprite" pos="0 0" angle="0" gridSize="4 3" drawLayer="back" isBackground="true"/>
    <Sprite filename="/Tovik/Objects/generator_gear.sprite" pos="-0.9 0.2" angle="0" gridSize="1.6 1.6" drawLayer="back" isBackground="true"/>
    <Sprite filename="/Tovik/Objects/generator_meter.sprite" pos="1 0.3" angle="0" gridSize="1.4 1.4" drawLayer="back" isBackground="true"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="generator"/>
    <Property name="GearSpriteIndex" value="1"/>
    <Property name="GeneratorSprites" value="2"/>
    <Property name="AllowedFluids" value="water"/>
  </DefaultProperties>
</InteractiveObject>
