<?xml version="1.0" encoding="utf-8"?>
<!-- A star seed: sparkles (background 0) and a bubble (1) round a water gnome, its body (2) filled up to the level of the particles it swallowed and its face (3) over the fill. -->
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
    <Sprite filename="/Tovik/Objects/gnome_water_body.sprite" pos="0 0" angle="0" gridSize="2.6 2.6" drawLayer="back" isBackground="true"/>
    <Sprite filename="/Tovik/Objects/gnome_water_face.sprite" pos="0 0" angle="0" gridSize="2.6 2.6" drawLayer="back" isBackground="true"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="star"/>
    <Property name="FluidsCollide" value="1"/>
    <Property name="GnomeType" value="water"/>
  </DefaultProperties>
</InteractiveObject>
