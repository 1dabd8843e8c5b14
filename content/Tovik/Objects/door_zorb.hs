<?xml version="1.0" encoding="utf-8"?>
<!-- The villain story's goal door: a frame (0), the door (1) that closes over the fluid, the smoke point (2), the purple smoke (3) and the corners of its two strips of lights (4 to 7). -->
<InteractiveObject>
  <Sprites>
    <Sprite filename="/Tovik/Objects/door_frame.sprite" pos="0 0" angle="0" gridSize="5 7" drawLayer="front"/>
    <Sprite filename="/Tovik/Objects/zorb_door_panel.sprite" pos="0 0" angle="0" gridSize="4 6" drawLayer="back"/>
    <Sprite filename="/Tovik/Objects/zorb_door_smoke.sprite" pos="0 3" angle="0" gridSize="0.2 0.2" drawLayer="front"/>
    <Sprite filename="/Tovik/Objects/zorb_purple_smoke.sprite" pos="0 1" angle="0" gridSize="4 5" drawLayer="front"/>
    <Sprite filename="/Tovik/Objects/door_corner.sprite" pos="-1.8 -2.3" angle="0" gridSize="0.2 0.2" drawLayer="mid"/>
    <Sprite filename="/Tovik/Objects/door_corner.sprite" pos="1.8 -2.9" angle="0" gridSize="0.2 0.2" drawLayer="mid"/>
    <Sprite filename="/Tovik/Objects/door_corner.sprite" pos="-1.8 2.9" angle="0" gridSize="0.2 0.2" drawLayer="mid"/>
    <Sprite filename="/Tovik/Objects/door_corner.sprite" pos="1.8 2.3" angle="0" gridSize="0.2 0.2" drawLayer="mid"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="door"/>
    <Property name="DoorFrameIndex" value="0"/>
    <Property name="ZorbDoorSpriteIndex" value="1"/>
    <Property name="SmokeSpriteIndex" value="2"/>
    <Property name="PurpleSmokeSpriteIndex" value="3"/>
    <Property name="LightUpperLeft1" value="4"/>
    <Property name="LightLowerRight1" value="5"/>
    <Property name="LightUpperLeft2" value="6"/>
    <Property name="LightLowerRight2" value="7"/>
    <Property name="FluidsCollide" value="0"/>
  </DefaultProperties>
</InteractiveObject>
