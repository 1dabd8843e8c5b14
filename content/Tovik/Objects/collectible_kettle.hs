<?xml version="1.0" encoding="utf-8"?>
<!-- The kettle, buried: a glow (0) turning behind the kettle itself (1). -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-1.2 1.2"/>
      <Point pos="1.2 1.2"/>
      <Point pos="1.2 -1.2"/>
      <Point pos="-1.2 -1.2"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tovik/Objects/collectible_glow.sprite" pos="0 0" angle="0" gridSize="3.6 3.6" drawLayer="mid"/>
    <Sprite filename="/Tovik/Objects/kettle.sprite" pos="0 0" angle="0" gridSize="2.4 2.4" drawLayer="mid"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="collectible"/>
    <Property name="CollectibleID" value="COLL_KETTLE"/>
  </DefaultProperties>
</InteractiveObject>
