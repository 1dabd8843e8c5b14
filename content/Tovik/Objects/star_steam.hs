<?xml version="1.0" encoding="utf-8"?>
<!-- A steam star seed: as the water star, with a steam gnome that swallows steam and lets water by. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="1.386 -0.574"/>
      <Point pos="0.574 -1.386"/>
      <Point pos="-0.574 -1.386"/>
      <Point pos="-1.386 -0.574"/>
      <Point pos="-1.386 0.574"/>
      <Point pos="-0.574 1.386"/>
      <Point pos="0.574 1.386"/>
      <Point pos="1.386 0.574"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tovik/Objects/star_spin.sprite" pos="0 0" angle="0" gridSize="4 4" drawLayer="back" isBackground="true"/>
    <Sprite filename="/Tovik/Objects/star_bubble.sprite" pos="0 0" angle="0" gridSize="3.2 3.2" drawLayer="back" isBackground="true"/>
    <Sprite filename="/Tovik/Objects/gnome_steam_body.sprite" pos="0 0" angle="0" gridSize="2.6 2.6" drawLayer="back" isBackground="true"/>
    <Sprite filename="/Tovik/Objects/gnome_steam_face.sprite" pos="0 0" angle="0" gridSize="2.6 2.6" drawLayer="back" isBackground="true"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="star"/>
    <Property name="FluidsCollide" value="1"/>
    <Property name="GnomeType" value="steam"/>
    <Property name="AllowedFluid" value="steam"/>
    <Property name="IgnoreFluid" value="water"/>
  </DefaultProperties>
</InteractiveObject>
