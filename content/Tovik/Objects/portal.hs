<?xml version="1.0" encoding="utf-8"?>
<!-- A goal: an arch (2) over its doors, which stand at the guide (0), with a beam (1) on top. The level gives "NumberDoors". -->
<InteractiveObject>
  <Sprites>
    <Sprite filename="/Tovik/Objects/portal_guide.sprite" pos="0 0" angle="0" gridSize="0.2 0.2" drawLayer="front"/>
    <Sprite filename="/Tovik/Objects/portal_beam.sprite" pos="0 4.6" angle="0" gridSize="3 2" drawLayer="front"/>
    <Sprite filename="/Tovik/Objects/portal_body.sprite" pos="0 0.5" angle="0" gridSize="7 9" drawLayer="back"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="portal"/>
    <Property name="NumberDoors" value="1"/>
    <Property name="DoorGuideSpriteIndex" value="0"/>
    <Property name="BeamSpriteIndex" value="1"/>
    <Property name="FluidsCollide" value="0"/>
  </DefaultProperties>
</InteractiveObject>
