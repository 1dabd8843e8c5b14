<?xml version="1.0" encoding="utf-8"?>
<!-- A water balloon: a ring of twelve points of radius 1, which filling scales up. Its mouth is point 6 at the bottom, where the knot (foreground sprite 1) sits; tied over a spout the knot hides and a neck is drawn from its frame. It trails a string. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="0 1"/>
      <Point pos="0.5 0.866"/>
      <Point pos="0.866 0.5"/>
      <Point pos="1 0"/>
      <Point pos="0.866 -0.5"/>
      <Point pos="0.5 -0.866"/>
      <Point pos="0 -1"/>
      <Point pos="-0.5 -0.866"/>
      <Point pos="-0.866 -0.5"/>
      <Point pos="-1 0"/>
      <Point pos="-0.866 0.5"/>
      <Point pos="-0.5 0.866"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tovik/Objects/balloon_skin.sprite" pos="0 0" angle="0" gridSize="2 2" drawLayer="back" visible="false"/>
    <Sprite filename="/Tovik/Objects/balloon_mouth.sprite" pos="0 -1" angle="0" gridSize="0.25 0.3" drawLayer="back"/>
  </Sprites>
  <UVs>
    <UV pos="0.5 0"/>
    <UV pos="0.75 0.067"/>
    <UV pos="0.933 0.25"/>
    <UV pos="1 0.5"/>
    <UV pos="0.933 0.75"/>
    <UV pos="0.75 0.933"/>
    <UV pos="0.5 1"/>
    <UV pos="0.25 0.933"/>
    <UV pos="0.067 0.75"/>
    <UV pos="0 0.5"/>
    <UV pos="0.067 0.25"/>
    <UV pos="0.25 0.067"/>
    <UV pos="0.5 0.5"/>
  </UVs>
  <VertIndices>
    <Vert index="0"/>
    <Vert index="12"/>
    <Vert index="1"/>
    <Vert index="12"/>
    <Vert index="2"/>
    <Vert index="12"/>
    <Vert index="3"/>
    <Vert index="12"/>
    <Vert index="4"/>
    <Vert index="12"/>
    <Vert index="5"/>
    <Vert index="12"/>
    <Vert index="6"/>
    <Vert index="12"/>
    <Vert index="7"/>
    <Vert index="12"/>
    <Vert index="8"/>
    <Vert index="12"/>
    <Vert index="9"/>
    <Vert index="12"/>
    <Vert index="10"/>
    <Vert index="12"/>
    <Vert index="11"/>
    <Vert index="12"/>
    <Vert index="0"/>
  </VertIndices>
  <DefaultProperties>
    <Property name="Type" value="waterballoon"/>
    <Property name="InternalSpring0" value="0 6 200 1"/>
    <Property name="InternalSpring1" value="1 7 200 1"/>
    <Property name="InternalSpring2" value="2 8 200 1"/>
    <Property name="InternalSpring3" value="3 9 200 1"/>
    <Property name="InternalSpring4" value="4 10 200 1"/>
    <Property name="InternalSpring5" value="5 11 200 1"/>
    <Property name="Interactive" value="1"/>
    <Property name="AttachVertIndex" value="6"/>
    <Property name="MouthSpriteIndex" value="1"/>
    <Property name="HasString" value="1"/>
    <Property name="StringLength" value="5"/>
    <Property name="StringSegments" value="10"/>
    <Property name="StringWidth" value="0.15"/>
  </DefaultProperties>
</InteractiveObject>
