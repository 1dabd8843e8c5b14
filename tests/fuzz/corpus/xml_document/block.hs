<?xml version="1.0" encoding="utf-8"?>
<!-- A stone block two units square that fluid flows around. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-1 -1"/>
      <Point pos="-1 1"/>
      <Point pos="1 1"/>
      <Point pos="1 -1"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tovik/Objects/block.sprite" pos="0 0" angle="0" gridSize="2 2" drawLayer="mid"/>
  </Sprites>
  <DefaultProperties>
    <Property name="FluidsCollide" value="1"/>
  </DefaultProperties>
</InteractiveObject>
