using VeltoEngine;

// A pickup that restores the player's health to 100.
public class HealthPickup : Pickup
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
        gameState.RestoreHealth();
    }

    protected override string Message()
    {
        return HudTexts.HealthPickupMessage;
    }
}
