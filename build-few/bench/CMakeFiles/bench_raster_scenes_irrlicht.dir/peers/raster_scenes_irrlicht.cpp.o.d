bench/CMakeFiles/bench_raster_scenes_irrlicht.dir/peers/raster_scenes_irrlicht.cpp.o: \
 /work/wt/tri/bench/peers/raster_scenes_irrlicht.cpp \
 /usr/include/stdc-predef.h /usr/include/irrlicht/irrlicht.h \
 /usr/include/irrlicht/IrrCompileConfig.h /usr/include/stdio.h \
 /usr/include/x86_64-linux-gnu/bits/libc-header-start.h \
 /usr/include/features.h /usr/include/features-time64.h \
 /usr/include/x86_64-linux-gnu/bits/wordsize.h \
 /usr/include/x86_64-linux-gnu/bits/timesize.h \
 /usr/include/x86_64-linux-gnu/sys/cdefs.h \
 /usr/include/x86_64-linux-gnu/bits/long-double.h \
 /usr/include/x86_64-linux-gnu/gnu/stubs.h \
 /usr/include/x86_64-linux-gnu/gnu/stubs-64.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stddef.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stdarg.h \
 /usr/include/x86_64-linux-gnu/bits/types.h \
 /usr/include/x86_64-linux-gnu/bits/typesizes.h \
 /usr/include/x86_64-linux-gnu/bits/time64.h \
 /usr/include/x86_64-linux-gnu/bits/types/__fpos_t.h \
 /usr/include/x86_64-linux-gnu/bits/types/__mbstate_t.h \
 /usr/include/x86_64-linux-gnu/bits/types/__fpos64_t.h \
 /usr/include/x86_64-linux-gnu/bits/types/__FILE.h \
 /usr/include/x86_64-linux-gnu/bits/types/FILE.h \
 /usr/include/x86_64-linux-gnu/bits/types/struct_FILE.h \
 /usr/include/x86_64-linux-gnu/bits/types/cookie_io_functions_t.h \
 /usr/include/x86_64-linux-gnu/bits/stdio_lim.h \
 /usr/include/x86_64-linux-gnu/bits/floatn.h \
 /usr/include/x86_64-linux-gnu/bits/floatn-common.h \
 /usr/include/x86_64-linux-gnu/bits/stdio.h /usr/include/endian.h \
 /usr/include/x86_64-linux-gnu/bits/endian.h \
 /usr/include/x86_64-linux-gnu/bits/endianness.h \
 /usr/include/x86_64-linux-gnu/bits/byteswap.h \
 /usr/include/x86_64-linux-gnu/bits/uintn-identity.h \
 /usr/include/irrlicht/aabbox3d.h /usr/include/irrlicht/irrMath.h \
 /usr/include/irrlicht/irrTypes.h /usr/include/wchar.h \
 /usr/include/x86_64-linux-gnu/bits/wchar.h \
 /usr/include/x86_64-linux-gnu/bits/types/wint_t.h \
 /usr/include/x86_64-linux-gnu/bits/types/mbstate_t.h \
 /usr/include/x86_64-linux-gnu/bits/types/locale_t.h \
 /usr/include/x86_64-linux-gnu/bits/types/__locale_t.h \
 /usr/include/c++/12/math.h /usr/include/c++/12/cmath \
 /usr/include/x86_64-linux-gnu/c++/12/bits/c++config.h \
 /usr/include/x86_64-linux-gnu/c++/12/bits/os_defines.h \
 /usr/include/x86_64-linux-gnu/c++/12/bits/cpu_defines.h \
 /usr/include/c++/12/pstl/pstl_config.h \
 /usr/include/c++/12/bits/cpp_type_traits.h \
 /usr/include/c++/12/ext/type_traits.h /usr/include/math.h \
 /usr/include/x86_64-linux-gnu/bits/math-vector.h \
 /usr/include/x86_64-linux-gnu/bits/libm-simd-decl-stubs.h \
 /usr/include/x86_64-linux-gnu/bits/flt-eval-method.h \
 /usr/include/x86_64-linux-gnu/bits/fp-logb.h \
 /usr/include/x86_64-linux-gnu/bits/fp-fast.h \
 /usr/include/x86_64-linux-gnu/bits/mathcalls-helper-functions.h \
 /usr/include/x86_64-linux-gnu/bits/mathcalls.h \
 /usr/include/x86_64-linux-gnu/bits/mathcalls-narrow.h \
 /usr/include/x86_64-linux-gnu/bits/iscanonical.h \
 /usr/include/c++/12/bits/std_abs.h /usr/include/stdlib.h \
 /usr/include/x86_64-linux-gnu/bits/waitflags.h \
 /usr/include/x86_64-linux-gnu/bits/waitstatus.h \
 /usr/include/x86_64-linux-gnu/sys/types.h \
 /usr/include/x86_64-linux-gnu/bits/types/clock_t.h \
 /usr/include/x86_64-linux-gnu/bits/types/clockid_t.h \
 /usr/include/x86_64-linux-gnu/bits/types/time_t.h \
 /usr/include/x86_64-linux-gnu/bits/types/timer_t.h \
 /usr/include/x86_64-linux-gnu/bits/stdint-intn.h \
 /usr/include/x86_64-linux-gnu/sys/select.h \
 /usr/include/x86_64-linux-gnu/bits/select.h \
 /usr/include/x86_64-linux-gnu/bits/types/sigset_t.h \
 /usr/include/x86_64-linux-gnu/bits/types/__sigset_t.h \
 /usr/include/x86_64-linux-gnu/bits/types/struct_timeval.h \
 /usr/include/x86_64-linux-gnu/bits/types/struct_timespec.h \
 /usr/include/x86_64-linux-gnu/bits/pthreadtypes.h \
 /usr/include/x86_64-linux-gnu/bits/thread-shared-types.h \
 /usr/include/x86_64-linux-gnu/bits/pthreadtypes-arch.h \
 /usr/include/x86_64-linux-gnu/bits/atomic_wide_counter.h \
 /usr/include/x86_64-linux-gnu/bits/struct_mutex.h \
 /usr/include/x86_64-linux-gnu/bits/struct_rwlock.h /usr/include/alloca.h \
 /usr/include/x86_64-linux-gnu/bits/stdlib-bsearch.h \
 /usr/include/x86_64-linux-gnu/bits/stdlib-float.h \
 /usr/include/c++/12/bits/specfun.h \
 /usr/include/c++/12/bits/stl_algobase.h \
 /usr/include/c++/12/bits/functexcept.h \
 /usr/include/c++/12/bits/exception_defines.h \
 /usr/include/c++/12/ext/numeric_traits.h \
 /usr/include/c++/12/bits/stl_pair.h /usr/include/c++/12/type_traits \
 /usr/include/c++/12/bits/move.h /usr/include/c++/12/bits/utility.h \
 /usr/include/c++/12/bits/stl_iterator_base_types.h \
 /usr/include/c++/12/bits/stl_iterator_base_funcs.h \
 /usr/include/c++/12/bits/concept_check.h \
 /usr/include/c++/12/debug/assertions.h \
 /usr/include/c++/12/bits/stl_iterator.h \
 /usr/include/c++/12/bits/ptr_traits.h /usr/include/c++/12/debug/debug.h \
 /usr/include/c++/12/bits/predefined_ops.h /usr/include/c++/12/limits \
 /usr/include/c++/12/tr1/gamma.tcc \
 /usr/include/c++/12/tr1/special_function_util.h \
 /usr/include/c++/12/tr1/bessel_function.tcc \
 /usr/include/c++/12/tr1/beta_function.tcc \
 /usr/include/c++/12/tr1/ell_integral.tcc \
 /usr/include/c++/12/tr1/exp_integral.tcc \
 /usr/include/c++/12/tr1/hypergeometric.tcc \
 /usr/include/c++/12/tr1/legendre_function.tcc \
 /usr/include/c++/12/tr1/modified_bessel_func.tcc \
 /usr/include/c++/12/tr1/poly_hermite.tcc \
 /usr/include/c++/12/tr1/poly_laguerre.tcc \
 /usr/include/c++/12/tr1/riemann_zeta.tcc \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/float.h \
 /usr/include/c++/12/stdlib.h /usr/include/c++/12/cstdlib \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/limits.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/syslimits.h \
 /usr/include/limits.h /usr/include/x86_64-linux-gnu/bits/posix1_lim.h \
 /usr/include/x86_64-linux-gnu/bits/local_lim.h \
 /usr/include/linux/limits.h \
 /usr/include/x86_64-linux-gnu/bits/pthread_stack_min-dynamic.h \
 /usr/include/x86_64-linux-gnu/bits/posix2_lim.h \
 /usr/include/x86_64-linux-gnu/bits/xopen_lim.h \
 /usr/include/x86_64-linux-gnu/bits/uio_lim.h \
 /usr/include/irrlicht/plane3d.h /usr/include/irrlicht/vector3d.h \
 /usr/include/irrlicht/line3d.h \
 /usr/include/irrlicht/CDynamicMeshBuffer.h \
 /usr/include/irrlicht/IDynamicMeshBuffer.h \
 /usr/include/irrlicht/IMeshBuffer.h \
 /usr/include/irrlicht/IReferenceCounted.h \
 /usr/include/irrlicht/SMaterial.h /usr/include/irrlicht/SColor.h \
 /usr/include/irrlicht/matrix4.h /usr/include/irrlicht/vector2d.h \
 /usr/include/irrlicht/dimension2d.h /usr/include/irrlicht/rect.h \
 /usr/include/irrlicht/position2d.h /usr/include/irrlicht/irrString.h \
 /usr/include/irrlicht/irrAllocator.h /usr/include/c++/12/new \
 /usr/include/c++/12/bits/exception.h /usr/include/memory.h \
 /usr/include/string.h /usr/include/strings.h \
 /usr/include/irrlicht/irrArray.h /usr/include/irrlicht/heapsort.h \
 /usr/include/irrlicht/EMaterialTypes.h \
 /usr/include/irrlicht/EMaterialFlags.h \
 /usr/include/irrlicht/SMaterialLayer.h /usr/include/irrlicht/S3DVertex.h \
 /usr/include/irrlicht/SVertexIndex.h \
 /usr/include/irrlicht/EHardwareBufferFlags.h \
 /usr/include/irrlicht/EPrimitiveTypes.h \
 /usr/include/irrlicht/IVertexBuffer.h \
 /usr/include/irrlicht/IIndexBuffer.h \
 /usr/include/irrlicht/CVertexBuffer.h \
 /usr/include/irrlicht/CIndexBuffer.h /usr/include/irrlicht/CMeshBuffer.h \
 /usr/include/irrlicht/coreutil.h /usr/include/irrlicht/path.h \
 /usr/include/irrlicht/ECullingTypes.h \
 /usr/include/irrlicht/EDebugSceneTypes.h \
 /usr/include/irrlicht/EDriverFeatures.h \
 /usr/include/irrlicht/EDriverTypes.h \
 /usr/include/irrlicht/EGUIAlignment.h \
 /usr/include/irrlicht/EGUIElementTypes.h \
 /usr/include/irrlicht/EMeshWriterEnums.h \
 /usr/include/irrlicht/EMessageBoxFlags.h \
 /usr/include/irrlicht/ESceneNodeAnimatorTypes.h \
 /usr/include/irrlicht/ESceneNodeTypes.h \
 /usr/include/irrlicht/ETerrainElements.h \
 /usr/include/irrlicht/fast_atof.h /usr/include/irrlicht/IAnimatedMesh.h \
 /usr/include/irrlicht/IMesh.h /usr/include/irrlicht/IAnimatedMeshMD2.h \
 /usr/include/irrlicht/IAnimatedMeshMD3.h \
 /usr/include/irrlicht/IQ3Shader.h /usr/include/irrlicht/IFileSystem.h \
 /usr/include/irrlicht/IXMLReader.h /usr/include/irrlicht/irrXML.h \
 /usr/include/irrlicht/IFileArchive.h /usr/include/irrlicht/IReadFile.h \
 /usr/include/irrlicht/IFileList.h /usr/include/irrlicht/IVideoDriver.h \
 /usr/include/irrlicht/ITexture.h /usr/include/irrlicht/IImage.h \
 /usr/include/irrlicht/triangle3d.h \
 /usr/include/irrlicht/SExposedVideoData.h \
 /usr/include/irrlicht/quaternion.h /usr/include/irrlicht/irrpack.h \
 /usr/include/irrlicht/irrunpack.h \
 /usr/include/irrlicht/IAnimatedMeshSceneNode.h \
 /usr/include/irrlicht/ISceneNode.h \
 /usr/include/irrlicht/IAttributeExchangingObject.h \
 /usr/include/irrlicht/ISceneNodeAnimator.h \
 /usr/include/irrlicht/IEventReceiver.h /usr/include/irrlicht/ILogger.h \
 /usr/include/irrlicht/Keycodes.h \
 /usr/include/irrlicht/ITriangleSelector.h \
 /usr/include/irrlicht/irrList.h /usr/include/irrlicht/IAttributes.h \
 /usr/include/irrlicht/line2d.h /usr/include/irrlicht/EAttributes.h \
 /usr/include/irrlicht/IBoneSceneNode.h \
 /usr/include/irrlicht/IBillboardSceneNode.h \
 /usr/include/irrlicht/IBillboardTextSceneNode.h \
 /usr/include/irrlicht/ICameraSceneNode.h \
 /usr/include/irrlicht/ICursorControl.h \
 /usr/include/irrlicht/IDummyTransformationSceneNode.h \
 /usr/include/irrlicht/IGeometryCreator.h \
 /usr/include/irrlicht/IGPUProgrammingServices.h \
 /usr/include/irrlicht/EShaderTypes.h /usr/include/irrlicht/IGUIButton.h \
 /usr/include/irrlicht/IGUIElement.h /usr/include/irrlicht/IGUICheckBox.h \
 /usr/include/irrlicht/IGUIColorSelectDialog.h \
 /usr/include/irrlicht/IGUIComboBox.h \
 /usr/include/irrlicht/IGUIContextMenu.h \
 /usr/include/irrlicht/IGUIEditBox.h \
 /usr/include/irrlicht/IGUIElementFactory.h \
 /usr/include/irrlicht/IGUIEnvironment.h /usr/include/irrlicht/IGUISkin.h \
 /usr/include/irrlicht/IGUIFileOpenDialog.h \
 /usr/include/irrlicht/IGUIFont.h /usr/include/irrlicht/IGUIFontBitmap.h \
 /usr/include/irrlicht/IGUIImage.h /usr/include/irrlicht/IGUIInOutFader.h \
 /usr/include/irrlicht/IGUIListBox.h \
 /usr/include/irrlicht/IGUIMeshViewer.h \
 /usr/include/irrlicht/IGUIScrollBar.h \
 /usr/include/irrlicht/IGUISpinBox.h \
 /usr/include/irrlicht/IGUISpriteBank.h \
 /usr/include/irrlicht/IGUIStaticText.h \
 /usr/include/irrlicht/IGUITabControl.h /usr/include/irrlicht/IGUITable.h \
 /usr/include/irrlicht/IGUIToolbar.h /usr/include/irrlicht/IGUIWindow.h \
 /usr/include/irrlicht/IGUITreeView.h \
 /usr/include/irrlicht/IGUIImageList.h \
 /usr/include/irrlicht/IImageLoader.h \
 /usr/include/irrlicht/IImageWriter.h \
 /usr/include/irrlicht/ILightSceneNode.h /usr/include/irrlicht/SLight.h \
 /usr/include/irrlicht/IMaterialRenderer.h \
 /usr/include/irrlicht/IMaterialRendererServices.h \
 /usr/include/irrlicht/IMeshCache.h /usr/include/irrlicht/IMeshLoader.h \
 /usr/include/irrlicht/IMeshManipulator.h \
 /usr/include/irrlicht/SVertexManipulator.h \
 /usr/include/irrlicht/IMeshSceneNode.h \
 /usr/include/irrlicht/IMeshWriter.h \
 /usr/include/irrlicht/IColladaMeshWriter.h \
 /usr/include/irrlicht/IMetaTriangleSelector.h \
 /usr/include/irrlicht/IOSOperator.h \
 /usr/include/irrlicht/IParticleSystemSceneNode.h \
 /usr/include/irrlicht/IParticleAnimatedMeshSceneNodeEmitter.h \
 /usr/include/irrlicht/IParticleEmitter.h \
 /usr/include/irrlicht/SParticle.h \
 /usr/include/irrlicht/IParticleBoxEmitter.h \
 /usr/include/irrlicht/IParticleCylinderEmitter.h \
 /usr/include/irrlicht/IParticleMeshEmitter.h \
 /usr/include/irrlicht/IParticleRingEmitter.h \
 /usr/include/irrlicht/IParticleSphereEmitter.h \
 /usr/include/irrlicht/IParticleAttractionAffector.h \
 /usr/include/irrlicht/IParticleAffector.h \
 /usr/include/irrlicht/IParticleFadeOutAffector.h \
 /usr/include/irrlicht/IParticleGravityAffector.h \
 /usr/include/irrlicht/IParticleRotationAffector.h \
 /usr/include/irrlicht/IQ3LevelMesh.h /usr/include/irrlicht/IRandomizer.h \
 /usr/include/irrlicht/IrrlichtDevice.h \
 /usr/include/irrlicht/EDeviceTypes.h \
 /usr/include/irrlicht/IVideoModeList.h /usr/include/irrlicht/ITimer.h \
 /usr/include/irrlicht/irrMap.h \
 /usr/include/irrlicht/ISceneCollisionManager.h \
 /usr/include/irrlicht/ISceneLoader.h \
 /usr/include/irrlicht/ISceneManager.h \
 /usr/include/irrlicht/SceneParameters.h \
 /usr/include/irrlicht/ISkinnedMesh.h \
 /usr/include/irrlicht/SSkinMeshBuffer.h \
 /usr/include/irrlicht/ISceneNodeAnimatorCameraFPS.h \
 /usr/include/irrlicht/ISceneNodeAnimatorCameraMaya.h \
 /usr/include/irrlicht/ISceneNodeAnimatorCollisionResponse.h \
 /usr/include/irrlicht/ISceneNodeAnimatorFactory.h \
 /usr/include/irrlicht/ISceneNodeFactory.h \
 /usr/include/irrlicht/ISceneUserDataSerializer.h \
 /usr/include/irrlicht/IShaderConstantSetCallBack.h \
 /usr/include/irrlicht/IShadowVolumeSceneNode.h \
 /usr/include/irrlicht/ITerrainSceneNode.h \
 /usr/include/irrlicht/ITextSceneNode.h \
 /usr/include/irrlicht/IVolumeLightSceneNode.h \
 /usr/include/irrlicht/IWriteFile.h /usr/include/irrlicht/IXMLWriter.h \
 /usr/include/irrlicht/ILightManager.h \
 /usr/include/irrlicht/SAnimatedMesh.h \
 /usr/include/irrlicht/SIrrCreationParameters.h \
 /usr/include/irrlicht/SKeyMap.h /usr/include/irrlicht/SMesh.h \
 /usr/include/irrlicht/SMeshBuffer.h \
 /usr/include/irrlicht/SMeshBufferLightMap.h \
 /usr/include/irrlicht/SMeshBufferTangents.h \
 /usr/include/irrlicht/SSharedMeshBuffer.h \
 /usr/include/irrlicht/SViewFrustum.h /usr/include/c++/12/cstdint \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stdint.h /usr/include/stdint.h \
 /usr/include/x86_64-linux-gnu/bits/stdint-uintn.h \
 /usr/include/c++/12/cstring /usr/include/c++/12/vector \
 /usr/include/c++/12/bits/allocator.h \
 /usr/include/x86_64-linux-gnu/c++/12/bits/c++allocator.h \
 /usr/include/c++/12/bits/new_allocator.h \
 /usr/include/c++/12/bits/memoryfwd.h \
 /usr/include/c++/12/bits/stl_construct.h \
 /usr/include/c++/12/bits/stl_uninitialized.h \
 /usr/include/c++/12/ext/alloc_traits.h \
 /usr/include/c++/12/bits/alloc_traits.h \
 /usr/include/c++/12/bits/stl_vector.h \
 /usr/include/c++/12/initializer_list \
 /usr/include/c++/12/bits/stl_bvector.h \
 /usr/include/c++/12/bits/functional_hash.h \
 /usr/include/c++/12/bits/hash_bytes.h /usr/include/c++/12/bits/refwrap.h \
 /usr/include/c++/12/bits/invoke.h \
 /usr/include/c++/12/bits/stl_function.h \
 /usr/include/c++/12/backward/binders.h \
 /usr/include/c++/12/bits/range_access.h \
 /usr/include/c++/12/bits/vector.tcc
