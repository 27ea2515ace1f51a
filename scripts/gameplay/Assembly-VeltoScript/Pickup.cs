using VeltoEngine;

// The layout and the collection shared by the pickups (HealthPickup,
// Special1Pickup, Special2Pickup): the player touching the pickup's trigger
// takes it once; its sound plays, its model vanishes at once, the game state
// gets the pickup's effect and message, and the pickup is removed 2 s later.
public abstract class Pickup : MonoBehaviour
{
    public AudioClip pickupSound;
    public GameObject pickupModel;
    public GameState gameState;
    public bool taken = false;

    private const float kRemoveDelay = 2.0f;

    public void FindGameState()
    {
        gameState = (GameState)GameObject.Find(ScriptNames.GameState).GetComponent(ScriptNames.GameState);
    }

    // What the pickup gives, through the game state.
    protected abstract void Apply();

    protected abstract string Message();

    public void Collect(Collider other)
    {
        if (other.gameObject.tag != GameTags.Player || taken)
            return;
        taken = true;
        audio.PlayOneShot(pickupSound, GameState.soundVolume);
        Apply();
        gameState.StartCoroutine_Auto(gameState.ShowMessage(Message()));
        pickupModel.active = false;
        Destroy(gameObject, kRemoveDelay);
    }
}
