#pragma once
#include "Runtime/BaseClasses/ObjectTypes.h"

#include <cstdint>
#include <vector>

namespace Velto {

// A named engine message ("OnTriggerEnter", "OnLevelWasLoaded" ...). Each
// message is declared once as a static MessageIdentifier; at start-up the
// messages are numbered in name order (notifications are numbered by the
// notification manager instead).
class MessageIdentifier {
public:
    enum Options : int32_t {
        kNoOptions = 0,
        kSendToScripts = 1,            // a script method of the message's name receives it
        kUseNotificationManager = 2,   // a notification: delivered to registered receivers only
        kDontSendToDisabled = 4,       // scripts receive it only while their behaviour is enabled
    };

    // Declares a message: stores the fields (message ID -1) and appends this
    // record to the list of all messages. Copies are not listed.
    MessageIdentifier(const char* name, int32_t options = kNoOptions, ClassID parameterClassID = 0,
                      const char* scriptParameterTypeName = nullptr);
    // A declared message leaves the list when it goes away (messages declared
    // for a while, as tests do); copies were never listed.
    ~MessageIdentifier();
    MessageIdentifier(const MessageIdentifier& other);
    MessageIdentifier& operator=(const MessageIdentifier& other);

    const char* name;
    // Managed type name of the script method's parameter, or null.
    const char* scriptParameterTypeName;
    // -1 until numbered at start-up.
    int32_t messageID = -1;
    // 0 no parameter; an engine class ID: a pointer to such an object; or one
    // of ClassIDs::MessageParameterInt ... MessageParameterCollision.
    ClassID parameterClassID;
    int32_t options;

private:
    bool m_Listed = false;
};

// Every declared message, in declaration order.
std::vector<MessageIdentifier*>& GetMessageIdentifierList();
void DestroyMessageIdentifierList();

// Copies of the declared messages whose notification bit equals notifications,
// sorted by name (byte order), one per name. A name declared twice with a
// different parameter or options is reported and keeps its first declaration.
std::vector<MessageIdentifier> CollectMessageIdentifiers(bool notifications);

// ---- The engine's messages ----
extern MessageIdentifier kOnTriggerEnter;
extern MessageIdentifier kOnTriggerExit;
extern MessageIdentifier kOnTriggerStay;
extern MessageIdentifier kOnCollisionEnter;
extern MessageIdentifier kOnCollisionExit;
extern MessageIdentifier kOnCollisionStay;
extern MessageIdentifier kOnJointBreak;
extern MessageIdentifier kOnTransformChanged;
extern MessageIdentifier kOnParticleCollision;
extern MessageIdentifier kOnDidModifyMeshValidity;
extern MessageIdentifier kOnDidModifyMeshDelete;
extern MessageIdentifier kOnDidModifyMeshBounds;
extern MessageIdentifier kOnDidModifyMesh;
extern MessageIdentifier kOnLayersChanged;
extern MessageIdentifier kOnDestroyedComponent;
extern MessageIdentifier kOnDidAddComponent;
extern MessageIdentifier kOnBecameVisible;
extern MessageIdentifier kOnBecameInvisible;
extern MessageIdentifier kOnWillRenderObject;
extern MessageIdentifier kOnPreCull;
extern MessageIdentifier kOnPostRender;
extern MessageIdentifier kOnPreRender;
extern MessageIdentifier kOnControllerColliderHit;
extern MessageIdentifier kForceRecreateCollider;
extern MessageIdentifier kShiftLightmapIndex;
extern MessageIdentifier kOnServerInitialized;
extern MessageIdentifier kOnPlayerConnected;
extern MessageIdentifier kOnConnectedToServer;
extern MessageIdentifier kOnPlayerDisconnected;
extern MessageIdentifier kOnDisconnectedFromServer;
extern MessageIdentifier kOnFailedToConnect;
extern MessageIdentifier kOnFailedToConnectToMasterServer;
extern MessageIdentifier kOnDisconnectedFromMasterServer;
extern MessageIdentifier kOnMasterServerEvent;
extern MessageIdentifier kOnLevelWasLoaded;
extern MessageIdentifier kOnApplicationPause;
extern MessageIdentifier kOnApplicationFocus;
extern MessageIdentifier kOnApplicationQuit;
extern MessageIdentifier kOnTerrainChanged;
extern MessageIdentifier kSetLightmapIndex;

} // namespace Velto
