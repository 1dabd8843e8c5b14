<?xml version="1.0" encoding="utf-8"?>
<!-- A floating raft: a ring of twelve points of radius 1.5 (clockwise from the top, y up) held across by six springs. The skin (sprite 0) is only drawn as the mesh: a strip that alternates ring points with the centre vertex (index 12). -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="0 1.5"/>
      <Point pos="0.75 1.2991"/>
      <Point pos="1.2991 0.75"/>
      <Point pos="1.5 0"/>
      <Point pos="1.2991 -0.75"/>
      <Point pos="0.75 -1.2991"/>
      <Point pos="0 -1.5"/>
      <Point pos="-0.75 -1.2991"/>
      <Point pos="-1.2991 -0.75"/>
      <Point pos="-1.5 0"/>
      <Point pos="-1.2991 0.75"/>
      <Point pos="-0.75 1.2991"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tovik/Objects/floater_skin.sprite" pos="0 0" angle="0" gridSize="3 3" drawLayer="back" visible="false"/>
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
    <Property name="Type" value="floater"/>
    <Property name="InternalSpring0" value="0 6 300 1"/>
    <Property name="InternalSpring1" value="1 7 300 1"/>
    <Property name="InternalSpring2" value="2 8 300 1"/>
    <Property name="InternalSpring3" value="3 9 300 1"/>
    <Property name="InternalSpring4" value="4 10 300 1"/>
    <Property name="InternalSpring5" value="5 11 300 1"/>
    <Property name="GravityScale" value="0.5"/>
    <Property name="BuoyancyScalar" value="10"/>
    <Property name="BuoyancyFactorMin" value="0.2"/>
  </DefaultProperties>
</InteractiveObject>
