<?xml version="1.0" encoding="utf-8"?>
<!-- The spray device: fed by a connector it sprays sparks; black ooze breaks it and it blows up. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-0.8 -0.9"/>
      <Point pos="-0.8 0.3"/>
      <Point pos="0.8 0.3"/>
      <Point pos="0.8 -0.9"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tovik/Objects/particlotron_piece.sprite" pos="0 0.6" angle="0" gridSize="1.6 1.6" drawLayer="front" isBackground="true"/>
    <Sprite filename="/Tovik/Objects/particlotron_base.sprite" pos="0 0" angle="0" gridSize="2 2" drawLayer="mid"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="spout"/>
    <Property name="SpoutType" value="particlotron"/>
    <Property name="OffsetToMouth" value="0 1.2"/>
    <Property name="ParticlesPerSecond" value="30"/>
    <Property name="ParticlotronSprites" value="0"/>
    <Property name="IdleAnimation" value="IDLE"/>
    <Property name="ShootAnimation" value="SHOOT"/>
    <Property name="BreakAnimation" value="BREAK"/>
    <Property name="ParticleEmitter" value="/Tovik/Emitters/particlotron.emitter"/>
    <Property name="EmitterAngle" value="90"/>
  </DefaultProperties>
</InteractiveObject>
