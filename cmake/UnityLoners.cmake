# Library sources that compile on their own rather than in a unit of ten:
# each keeps a file-local name (a helper, a constant, an enumerator) that
# another source of its library also defines. Rename the name to take a
# source off the list; a source whose unit fails with "redefinition of" goes
# on it.
set(TOVIK_UNITY_LONERS)

# Test sources that compile on their own for the same reason: each defines a
# fixture, scene, helper or constant under a name that another source of its
# test binary also uses.
set(TOVIK_TEST_UNITY_LONERS
  tests/Flow/NotificationTest.cpp
  tests/Flow/ScreenTestKitTest.cpp
  tests/Graphics/GUI/WidgetManagerTouchTest.cpp
  tests/Graphics/GUI/Widget_CanvasTest.cpp
  tests/Graphics/GUI/Widget_ColorPickerTest.cpp
  tests/Graphics/GUI/Widget_FingerCatcherTest.cpp
  tests/Graphics/GUI/Widget_IconListTest.cpp
  tests/Graphics/GUI/Widget_MovingTextBoxTest.cpp
  tests/Graphics/GUI/Widget_SlideWheelTest.cpp
  tests/Graphics/GUI/Widget_SliderTest.cpp
  tests/Graphics/GUI/Widget_SpinnerTest.cpp
  tests/Graphics/GUI/Widget_ToggleTest.cpp
  tests/Graphics/Particles/ParticleSetDrawTest.cpp
  tests/Graphics/Particles/ParticleSetTest.cpp
  tests/Graphics/SpriteBatchTest.cpp
  tests/Graphics/TextureManagerTest.cpp
  tests/Graphics/Textures/ProgrammaticTexture2DTest.cpp
  tests/Graphics/Textures/Texture2DTest.cpp
  tests/Interactive/FanTest.cpp
  tests/Interactive/FloaterTest.cpp
  tests/Interactive/FluidConverterTest.cpp
  tests/Interactive/GeneratorTest.cpp
  tests/Interactive/IcyHotTest.cpp
  tests/Interactive/InteractiveObjectBehaviourTest.cpp
  tests/Interactive/PipeTest.cpp
  tests/Interactive/PortalTest.cpp
  tests/Interactive/SpoutTest.cpp
  tests/Interactive/SwitchTest.cpp
  tests/Interactive/TemperatureBallTest.cpp
  tests/Interactive/TemperatureRayTest.cpp
  tests/Interactive/VacuumZoneTest.cpp
  tests/Interactive/WaterBalloonTest.cpp
  tests/ScreenManagement/Transition_SlideTest.cpp
  tests/Screens/Screen_CollectiblesTest.cpp
  tests/Screens/Screen_EditorObjectSelectTest.cpp
  tests/Screens/Screen_EditorTest.cpp
  tests/Screens/Screen_FullScreenAlertTest.cpp
  tests/Screens/Screen_LevelSelectTest.cpp
  tests/Screens/Screen_MenuOverlayTest.cpp
  tests/Screens/Screen_ScrollGroupTest.cpp
  tests/Screens/Screen_SettingsResetTest.cpp
  tests/Screens/Screen_SettingsTest.cpp
  tests/Screens/Screen_ZorbDownloadTest.cpp
  tests/Services/AssetDelivery/EasyURLDownloaderTest.cpp
  tests/Shell/Classes/CloudCopyTest.cpp
  tests/Shell/Classes/DropboxFileHandlerTest.cpp
  tests/Shell/Classes/GameCenterManagerTest.cpp
  tests/Shell/Classes/MessageBridgeTest.cpp
  tests/Shell/Classes/TovikGameAppDelegateTest.cpp
  tests/Shell/Classes/TovikGameViewControllerDatabaseTest.cpp
  tests/Shell/Classes/TovikGameViewControllerSocialTest.cpp
  tests/Shell/Classes/VoiceServiceTest.cpp
  tests/Shell/System/TitleMenuProgramTest.cpp
  tests/Sound/SoundEffectInstanceTest.cpp
  tests/World/CharacterGenTest.cpp
  tests/World/FluidsPairCapTest.cpp
  tests/World/FluidsStepTest.cpp
  tests/World/FluidsVectorWidthsTest.cpp
  tests/World/GameStateRulesTest.cpp
  tests/World/SampleLevelsTest.cpp
  tests/World/WorldExplosionsTest.cpp
  tests/World/WorldLoadObjectsTest.cpp
  tests/World/WorldPoolsTest.cpp
  tests/World/WorldTerrainTest.cpp
  tests/World/WorldTunnellingTest.cpp
  tests/World/WorldUpdateTest.cpp
)
