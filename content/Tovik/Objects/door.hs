<?xml version="1.0" encoding="utf-8"?>
<!-- A goal door of the title story: a frame (0) round the lights, the door (1) that opens, and the two corners of the grid of lights (2, 3), which the door hides. -->
<InteractiveObject>
  <Sprites>
    <Sprite filename="/Tovik/Objects/door_frame.sprite" pos="0 0" angle="0" gridSize="5 7" drawLayer="front"/>
    <Sprite filename="/Tovik/Objects/door_panel.sprite" pos="0 0" angle="0" gridSize="4 6" drawLayer="mid"/>
    <Sprite filename="/Tovik/Objects/door_corner.sprite" pos="-1.7 2.7" angle="0" gridSize="0.2 0.2" drawLayer="front"/>
    <Sprite filename="/Tovik/Objects/door_corner.sprite" pos="1.7 -2.7" angle="0" gridSize="0.2 0.2" drawLayer="front"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="door"/>
    <Property name="DoorFrameIndex" value="0"/>
    <Property name="DoorSpriteIndex" value="1"/>
    <Property name="LightUpperLeft" value="2"/>
    <Property name="LightLowerRight" value="3"/>
    <Property name="FluidsCollide" value="0"/>
  </DefaultProperties>
</InteractiveObject>
