# Library sources that compile on their own rather than in a unit of ten:
# each keeps a file-local name (a helper, a constant, an enumerator) that
# another source of its library also defines. Rename the name to take a
# source off the list; a source whose unit fails with "redefinition of" goes
# on it.
set(TOVIK_UNITY_LONERS
  Quendal/src/Animation/SkeletalAnimation/SkeletonActorParsing.cpp
  Quendal/src/Graphics/Fonts/TextRenderer.cpp
  Quendal/src/Graphics/GUI/Widget_IconList.cpp
  Quendal/src/Graphics/GUI/Widget_ScoreCounter.cpp
  Quendal/src/Graphics/GUI/Widget_ScrollableSet.cpp
  Quendal/src/Graphics/GUI/Widget_SlideWheel.cpp
  Quendal/src/Graphics/GUI/Widget_Slider.cpp
  Quendal/src/Graphics/GUI/Widget_TimedButton.cpp
  Quendal/src/Graphics/Particles/ParticleEmitter.cpp
  Quendal/src/Graphics/Particles/RibbonParticleSet.cpp
  Quendal/src/ScreenManagement/Transition_Wipe.cpp
  platforms/desktop/Classes/TovikGameViewControllerMessages.cpp
  platforms/desktop/Classes/TovikGameViewControllerSocial.cpp
  src/Data/PlayerDataSerializer.cpp
  src/Flow/ScreenSettings.cpp
  src/Flow/Screen_Game.cpp
  src/Flow/Screen_GameDisplay.cpp
  src/Flow/Screen_GameTransition.cpp
  src/Flow/Screen_PuppetShow.cpp
  src/Interactive/Door.cpp
  src/Interactive/Floater.cpp
  src/Interactive/FluidConverter.cpp
  src/Interactive/InteractiveObjectProperties.cpp
  src/Interactive/InteractiveObjectVacuum.cpp
  src/Interactive/Pipe.cpp
  src/Interactive/PipeGeometry.cpp
  src/Interactive/Spout.cpp
  src/Interactive/SpoutIntake.cpp
  src/Screens/Screen_Collectibles.cpp
  src/Screens/Screen_DebugMenu.cpp
  src/Screens/Screen_Hub.cpp
  src/Screens/Screen_LevelSelect.cpp
  src/Screens/Screen_MainMenu.cpp
  src/Screens/Screen_MenuOverlay.cpp
  src/Screens/Screen_Settings.cpp
  src/Screens/Screen_SettingsBackground.cpp
  src/Screens/Screen_SettingsProfile.cpp
  src/Screens/Screen_SettingsReset.cpp
  src/Screens/Screen_WorldSelect.cpp
  src/Screens/Screen_ZorbDownload.cpp
  src/World/WorldPools.cpp)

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
)
