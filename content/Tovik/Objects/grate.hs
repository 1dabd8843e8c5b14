<?xml version="1.0" encoding="utf-8"?>
<!-- A grate four units wide: it stops black ooze (and the fluids "CollideFluids" adds) and lets the rest through. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-2 0.3"/>
      <Point pos="2 0.3"/>
      <Point pos="2 -0.3"/>
      <Point pos="-2 -0.3"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tovik/Objects/grate.sprite" pos="0 0" angle="0" gridSize="4 0.6" drawLayer="mid"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="grate"/>
    <Property name="FluidsCollide" value="1"/>
  </DefaultProperties>
</InteractiveObject>
