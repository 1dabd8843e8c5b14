<?xml version="1.0" encoding="utf-8"?>
<!-- A ring that live beams pass through and the preview of a switched-off ray ends at. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-1.5 1.5"/>
      <Point pos="1.5 1.5"/>
      <Point pos="1.5 -1.5"/>
      <Point pos="-1.5 -1.5"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tovik/Objects/mirror_stopper.sprite" pos="0 0" angle="0" gridSize="3 3" drawLayer="mid"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="mirror_stopper"/>
  </DefaultProperties>
</InteractiveObject>
