#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

// The class ID of every engine class. These numbers are stored in serialized
// files and must never change. VELTO_DECLARE_OBJECT_CLASS(Name, Base) takes a
// class's ID from here (ClassIDs::Name), so this is the one place they live.
namespace Velto::ClassIDs {

inline constexpr ClassID Object = 0;
inline constexpr ClassID GameObject = 1;
inline constexpr ClassID Component = 2;
inline constexpr ClassID LevelGameManager = 3;
inline constexpr ClassID Transform = 4;
inline constexpr ClassID TimeManager = 5;
inline constexpr ClassID GlobalGameManager = 6;
inline constexpr ClassID Behaviour = 8;
inline constexpr ClassID GameManager = 9;
inline constexpr ClassID AudioManager = 11;
inline constexpr ClassID ParticleAnimator = 12;
inline constexpr ClassID InputManager = 13;
inline constexpr ClassID EllipsoidParticleEmitter = 15;
inline constexpr ClassID Pipeline = 17;
inline constexpr ClassID EditorExtension = 18;
inline constexpr ClassID Camera = 20;
inline constexpr ClassID Material = 21;
inline constexpr ClassID MeshRenderer = 23;
inline constexpr ClassID Renderer = 25;
inline constexpr ClassID ParticleRenderer = 26;
inline constexpr ClassID Texture = 27;
inline constexpr ClassID Texture2D = 28;
inline constexpr ClassID Scene = 29;
inline constexpr ClassID RenderManager = 30;
inline constexpr ClassID MeshFilter = 33;
inline constexpr ClassID Mesh = 43;
inline constexpr ClassID QualitySettings = 47;
inline constexpr ClassID Shader = 48;
inline constexpr ClassID TextAsset = 49;
inline constexpr ClassID NotificationManager = 52;
inline constexpr ClassID Rigidbody = 54;
inline constexpr ClassID PhysicsManager = 55;
inline constexpr ClassID Collider = 56;
inline constexpr ClassID Joint = 57;
inline constexpr ClassID HingeJoint = 59;
inline constexpr ClassID MeshCollider = 64;
inline constexpr ClassID BoxCollider = 65;
inline constexpr ClassID AnimationManager = 71;
inline constexpr ClassID AnimationClip = 74;
inline constexpr ClassID ConstantForce = 75;
inline constexpr ClassID TagManager = 78;
inline constexpr ClassID AudioListener = 81;
inline constexpr ClassID AudioSource = 82;
inline constexpr ClassID AudioClip = 83;
inline constexpr ClassID RenderTexture = 84;
inline constexpr ClassID ParticleEmitter = 88;
inline constexpr ClassID Cubemap = 89;
inline constexpr ClassID GUILayer = 92;
inline constexpr ClassID ScriptMapper = 94;
inline constexpr ClassID TrailRenderer = 96;
inline constexpr ClassID DelayedCallManager = 98;
inline constexpr ClassID RenderSettings = 104;
inline constexpr ClassID Light = 108;
inline constexpr ClassID Animation = 111;
inline constexpr ClassID MonoBehaviour = 114;
inline constexpr ClassID MonoScript = 115;
inline constexpr ClassID MonoManager = 116;
inline constexpr ClassID Texture3D = 117;   // answers its ID but is not in the class registry
inline constexpr ClassID Flare = 121;       // not declared in this player
inline constexpr ClassID Halo = 122;        // not declared in this player
inline constexpr ClassID LensFlare = 123;   // not declared in this player
inline constexpr ClassID FlareLayer = 124;
inline constexpr ClassID HaloLayer = 125;   // not declared in this player
inline constexpr ClassID HaloManager = 127;
inline constexpr ClassID Font = 128;
inline constexpr ClassID PlayerSettings = 129;
inline constexpr ClassID NamedObject = 130;
inline constexpr ClassID GUITexture = 131;
inline constexpr ClassID GUIText = 132;
inline constexpr ClassID GUIElement = 133;
inline constexpr ClassID SphereCollider = 135;
inline constexpr ClassID CapsuleCollider = 136;
inline constexpr ClassID SkinnedMeshRenderer = 137;
inline constexpr ClassID BuildSettings = 141;
inline constexpr ClassID AssetBundle = 142;
inline constexpr ClassID CharacterController = 143;
inline constexpr ClassID ResourceManager = 147;
inline constexpr ClassID NetworkView = 148;
inline constexpr ClassID NetworkManager = 149;
inline constexpr ClassID PreloadData = 150;
inline constexpr ClassID MasterServerInterface = 155;
inline constexpr ClassID LightmapSettings = 157;
inline constexpr ClassID AudioBehaviour = 180;
inline constexpr ClassID OcclusionArea = 192;

// Message parameter kinds that are not engine classes (MessageIdentifier).
inline constexpr ClassID MessageParameterInt = 100000;
inline constexpr ClassID MessageParameterBool = 100001;
inline constexpr ClassID MessageParameterFloat = 100002;
inline constexpr ClassID MessageParameterControllerHit = 100003;
inline constexpr ClassID MessageParameterCollision = 100004;

// Size of every per-class table (derivation matrix, message handler tables).
inline constexpr int32_t MaxClassCount = 200;

} // namespace Velto::ClassIDs
