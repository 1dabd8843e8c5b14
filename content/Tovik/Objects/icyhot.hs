<?xml version="1.0" encoding="utf-8"?>
<!-- An icy-hot fixture: its glow (background 0) and body (background 1); steam that touches it drips from its mouth as water. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-3 1.5"/>
      <Point pos="3 1.5"/>
      <Point pos="3 -1"/>
      <Point pos="-3 -1"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tovik/Objects/icyhot_glow.sprite" pos="0 0" angle="0" gridSize="8 8" drawLayer="back" isBackground="true"/>
    <Sprite filename="/Tovik/Objects/icyhot_body.sprite" pos="0 0" angle="0" gridSize="6 6" drawLayer="mid" isBackground="true"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="icyhot"/>
    <Property name="TemperatureType" value="cold"/>
    <Property name="ParticlesPerSecond" value="4"/>
    <Property name="ParticleSpeed" value="1"/>
    <Property name="SpawnOffset0" value="0 -2"/>
    <Property name="ShowGlow" value="1"/>
  </DefaultProperties>
</InteractiveObject>
