using VeltoEngine;

// A pickup that adds one stun grenade.
public class Special1Pickup : Pickup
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
        gameState.AddSpecialAmmo1();
    }

    protected override string Message()
    {
        return HudTexts.Special1PickupMessage;
    }
}
