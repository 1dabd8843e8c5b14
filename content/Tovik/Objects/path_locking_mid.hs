<?xml version="1.0" encoding="utf-8"?>
<!-- One locking track piece, three units long (its sprite 3.1 wide, so pieces
     laid three apart overlap a little). The level editor lays rows of them. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-1.5 -0.25"/>
      <Point pos="-1.5 0.25"/>
      <Point pos="1.5 0.25"/>
      <Point pos="1.5 -0.25"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tovik/Sprites/path_locking_mid.sprite" pos="0 0" angle="0" gridSize="3.1 3.1" drawLayer="mid"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="plain"/>
  </DefaultProperties>
</InteractiveObject>
