using VeltoEngine;

// A pickup that adds one impact grenade.
public class Special2Pickup : Pickup
{
    public void Start()
    {
        FindGameState();
    }

    public void OnTriggerEnter(Collider other)
    {
        Collect(other);
    }

    protected override void Apply()
    {
        gameState.AddSpecialAmmo2();
    }

    protected override string Message()
    {
        return HudTexts.Special2PickupMessage;
    }
}
