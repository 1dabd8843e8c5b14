<?xml version="1.0" encoding="utf-8"?>
<!-- The villain's kettle: its normal look (0) over its evil look (1). -->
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
    <Sprite filename="/Tovik/Objects/kettle.sprite" pos="0 0" angle="0" gridSize="2.4 2.4" drawLayer="mid"/>
    <Sprite filename="/Tovik/Objects/kettle_evil.sprite" pos="0 0" angle="0" gridSize="2.4 2.4" drawLayer="mid"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="evilobject"/>
  </DefaultProperties>
</InteractiveObject>
