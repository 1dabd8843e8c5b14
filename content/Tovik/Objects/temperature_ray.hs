<?xml version="1.0" encoding="utf-8"?>
<!-- A temperature ray: a body (0), the ring at its mouth (1, the ray sprite) and a button (2). It shoots upwards from 7 units above its centre. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-2 5"/>
      <Point pos="2 5"/>
      <Point pos="2 -3"/>
      <Point pos="-2 -3"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tovik/Objects/ray_body.sprite" pos="0 1" angle="0" gridSize="4 8" drawLayer="mid"/>
    <Sprite filename="/Tovik/Objects/ray_nozzle.sprite" pos="0 6" angle="0" gridSize="3 3" drawLayer="front"/>
    <Sprite filename="/Tovik/Objects/ray_button.sprite" pos="0 -2" angle="0" gridSize="3 3" drawLayer="front"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="temperatureray"/>
    <Property name="TemperatureType" value="cold"/>
    <Property name="RayBeamType" value="oneshot"/>
    <Property name="RayStartOffset" value="0 7"/>
    <Property name="RayAngle" value="90"/>
    <Property name="RayIndex" value="1"/>
    <Property name="ButtonIndex" value="2"/>
    <Property name="ImpactSprite" value="/Tovik/Sprites/ray_impact.sprite"/>
    <Property name="BeamTextureSpeed" value="1.25"/>
    <Property name="HeatGlowTexture" value="/Tovik/Textures/part_ray_glow.png"/>
    <Property name="HeatGlowTextureSize" value="5 5"/>
  </DefaultProperties>
</InteractiveObject>
