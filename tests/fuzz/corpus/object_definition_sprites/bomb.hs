<?xml version="1.0" encoding="utf-8"?>
<!-- A bomb: it swallows the fluid that reaches it, flashes and blows. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="1.109 -0.459"/>
      <Point pos="0.459 -1.109"/>
      <Point pos="-0.459 -1.109"/>
      <Point pos="-1.109 -0.459"/>
      <Point pos="-1.109 0.459"/>
      <Point pos="-0.459 1.109"/>
      <Point pos="0.459 1.109"/>
      <Point pos="1.109 0.459"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tovik/Objects/bomb.sprite" pos="0 0" angle="0" gridSize="3 3" drawLayer="mid"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="bomb"/>
    <Property name="FluidsCollide" value="1"/>
  </DefaultProperties>
</InteractiveObject>
