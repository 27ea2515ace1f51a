/*
 * Keeps the registry of declared messages and turns it into the numbered message table. Each
 * declaring constructor appends its record to a function-local list, and only such listed records
 * remove themselves when destroyed. Copies carry the fields but are never listed.
 * CollectMessageIdentifiers filters the list by the notification bit and builds a name-sorted
 * vector of copies by binary insertion, reporting conflicting redeclarations. The file ends with
 * the engine's message declarations, whose options and parameter classes decide script delivery
 * and handler matching.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Velto {

std::vector<MessageIdentifier*>& GetMessageIdentifierList()
{
    // Built by the first declaration, whichever file's static data runs first.
    static std::vector<MessageIdentifier*> list;
    // A function-local static exists on first use, so declarations in any file's static
    // initialisation can append to it.
    return list;
}

void DestroyMessageIdentifierList()
{
    // Swapping with an empty vector also releases the capacity, which clear would keep.
    std::vector<MessageIdentifier*>().swap(GetMessageIdentifierList());
}

MessageIdentifier::MessageIdentifier(const char* inName, int32_t inOptions, ClassID inParameterClassID,
                                     const char* inScriptParameterTypeName)
    : name(inName), scriptParameterTypeName(inScriptParameterTypeName), parameterClassID(inParameterClassID),
      options(inOptions), m_Listed(true)
{
    // The list stores this address, so a declared record must stay where it was constructed.
    GetMessageIdentifierList().push_back(this);
}

// m_Listed keeps its default false, so destroying a copy never touches the list.
MessageIdentifier::MessageIdentifier(const MessageIdentifier& other)
    : name(other.name), scriptParameterTypeName(other.scriptParameterTypeName), messageID(other.messageID),
      parameterClassID(other.parameterClassID), options(other.options)
{
}

// m_Listed is not assigned, so a declared record stays listed and a copy stays unlisted.
MessageIdentifier& MessageIdentifier::operator=(const MessageIdentifier& other)
{
    name = other.name;
    scriptParameterTypeName = other.scriptParameterTypeName;
    messageID = other.messageID;
    parameterClassID = other.parameterClassID;
    options = other.options;
    return *this;
}

MessageIdentifier::~MessageIdentifier()
{
    if (!m_Listed)
        return;
    std::vector<MessageIdentifier*>& list = GetMessageIdentifierList();
    // The erase-remove idiom drops every entry equal to this record.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

namespace {

bool SameText(const char* a, const char* b)
{
    // Two nulls count as equal; one null against text counts as different.
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

void ReportConflicts(const MessageIdentifier& kept, const MessageIdentifier& other)
{
    // The same text serves both parameter checks below.
    static const char kParameterText[] =
        ". The parameter of one message has to be the same across all definitions of that message.";
    // Each differing field is logged on its own; the kept record is not changed.
    if (kept.parameterClassID != other.parameterClassID) {
        LogMessageString(std::string("There are conflicting definitions of the message: ") + kept.name + kParameterText,
                         0, __FILE__, __LINE__, kLogModeError, 0);
    }
    if (!SameText(kept.scriptParameterTypeName, other.scriptParameterTypeName)) {
        LogMessageString(std::string("There are conflicting definitions of the message: ") + kept.name + kParameterText,
                         0, __FILE__, __LINE__, kLogModeError, 0);
    }
    if (kept.options != other.options) {
        LogMessageString(std::string("There are conflicting options of the message: ") + kept.name, 0, __FILE__,
                         __LINE__, kLogModeError, 0);
    }
}

} // namespace

std::vector<MessageIdentifier> CollectMessageIdentifiers(bool notifications)
{
    std::vector<MessageIdentifier> collected;
    for (const MessageIdentifier* identifier : GetMessageIdentifierList()) {
        // Keeps only the records whose notification bit matches the request; the others are
        // skipped.
        const bool isNotification = (identifier->options & MessageIdentifier::kUseNotificationManager) != 0;
        if (isNotification != notifications)
            continue;
        // A binary search by strcmp keeps the vector sorted by byte order, and each insert shifts
        // the later elements.
        const auto position =
            std::lower_bound(collected.begin(), collected.end(), identifier->name,
                             [](const MessageIdentifier& a, const char* name) { return std::strcmp(a.name, name) < 0; });
        // A name already present keeps its first declaration, and differences are only reported.
        if (position != collected.end() && std::strcmp(position->name, identifier->name) == 0)
            ReportConflicts(*position, *identifier);
        else
            collected.insert(position, *identifier);
    }
    return collected;
}

// ---- The engine's messages ----
using ID = MessageIdentifier;
// Shorthands for the option sets and the integer parameter used below.
constexpr int32_t kScripts = ID::kSendToScripts;
constexpr int32_t kScriptsWhileEnabled = ID::kSendToScripts | ID::kDontSendToDisabled;
constexpr ClassID kInt = ClassIDs::MessageParameterInt;

// The parameter is a pointer to a Collider object.
MessageIdentifier kOnTriggerEnter("OnTriggerEnter", kScripts, ClassIDs::Collider);
MessageIdentifier kOnTriggerExit("OnTriggerExit", kScripts, ClassIDs::Collider);
MessageIdentifier kOnTriggerStay("OnTriggerStay", kScripts, ClassIDs::Collider);
// The collision argument is not an engine object; it is identified by its own parameter class.
MessageIdentifier kOnCollisionEnter("OnCollisionEnter", kScripts, ClassIDs::MessageParameterCollision);
MessageIdentifier kOnCollisionExit("OnCollisionExit", kScripts, ClassIDs::MessageParameterCollision);
MessageIdentifier kOnCollisionStay("OnCollisionStay", kScripts, ClassIDs::MessageParameterCollision);
MessageIdentifier kOnJointBreak("OnJointBreak", kScripts, ClassIDs::MessageParameterFloat);
// No kSendToScripts, so script behaviours never receive it; only native handlers do.
MessageIdentifier kOnTransformChanged("OnTransformChanged", ID::kNoOptions, kInt);
MessageIdentifier kOnParticleCollision("OnParticleCollision", kScripts, ClassIDs::GameObject);
// No options and no parameter, so only native handlers take no argument for it.
MessageIdentifier kOnDidModifyMeshValidity("OnDidModifyMeshValidity");
MessageIdentifier kOnDidModifyMeshDelete("OnDidModifyMeshDelete");
MessageIdentifier kOnDidModifyMeshBounds("OnDidModifyMeshBounds");
MessageIdentifier kOnDidModifyMesh("OnDidModifyMesh");
MessageIdentifier kOnLayersChanged("OnLayersChanged");
// A notification: CollectMessageIdentifiers(false) leaves it out, so it gets no ID from
// MessageHandler.
MessageIdentifier kOnDestroyedComponent("OnDestroyedComponent", ID::kUseNotificationManager);
MessageIdentifier kOnDidAddComponent("OnDidAddComponent", ID::kNoOptions, ClassIDs::Component);
MessageIdentifier kOnBecameVisible("OnBecameVisible", kScripts);
MessageIdentifier kOnBecameInvisible("OnBecameInvisible", kScripts);
// Scripts receive the rendering messages only while their behaviour is enabled.
MessageIdentifier kOnWillRenderObject("OnWillRenderObject", kScriptsWhileEnabled);
MessageIdentifier kOnPreCull("OnPreCull", kScriptsWhileEnabled);
MessageIdentifier kOnPostRender("OnPostRender", kScriptsWhileEnabled);
MessageIdentifier kOnPreRender("OnPreRender", kScriptsWhileEnabled);
MessageIdentifier kOnControllerColliderHit("OnControllerColliderHit", kScripts, ClassIDs::MessageParameterControllerHit);
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider");
MessageIdentifier kShiftLightmapIndex("ShiftLightmapIndex", kScripts, kInt);
// An integer argument, with a managed type name for the script method's parameter.
MessageIdentifier kOnServerInitialized("OnServerInitialized", kScripts, kInt, "NetworkPlayer");
MessageIdentifier kOnPlayerConnected("OnPlayerConnected", kScripts, kInt, "NetworkPlayer");
MessageIdentifier kOnConnectedToServer("OnConnectedToServer", kScripts);
MessageIdentifier kOnPlayerDisconnected("OnPlayerDisconnected", kScripts, kInt, "NetworkPlayer");
MessageIdentifier kOnDisconnectedFromServer("OnDisconnectedFromServer", kScripts, kInt, "NetworkDisconnection");
MessageIdentifier kOnFailedToConnect("OnFailedToConnect", kScripts, kInt, "NetworkConnectionError");
MessageIdentifier kOnFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", kScripts, kInt,
                                                   "NetworkConnectionError");
MessageIdentifier kOnDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", kScripts, kInt,
                                                  "NetworkDisconnection");
MessageIdentifier kOnMasterServerEvent("OnMasterServerEvent", kScripts, kInt, "MasterServerEvent");
MessageIdentifier kOnLevelWasLoaded("OnLevelWasLoaded", kScripts, kInt);
// The argument is a bool.
MessageIdentifier kOnApplicationPause("OnApplicationPause", kScripts, ClassIDs::MessageParameterBool);
MessageIdentifier kOnApplicationFocus("OnApplicationFocus", kScripts, ClassIDs::MessageParameterBool);
MessageIdentifier kOnApplicationQuit("OnApplicationQuit", kScripts);
MessageIdentifier kOnTerrainChanged("OnTerrainChanged", kScripts, kInt, "TerrainChangedFlags");
MessageIdentifier kSetLightmapIndex("SetLightmapIndex", kScripts, kInt);

} // namespace Velto
