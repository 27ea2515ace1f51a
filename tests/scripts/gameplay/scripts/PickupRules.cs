using System.Collections;
using VeltoEngine;

// The rules of HealthPickup, Special1Pickup and Special2Pickup. The runner
// steps 1/32 s a frame.
public static class PickupRules
{
    private const float kFrame = 1.0f / 32.0f;

    private struct PickupCase
    {
        public int kind;
        public string message;
    }

    private static readonly PickupCase[] s_PickupCases =
    {
        new PickupCase { kind = 0, message = HudTexts.HealthPickupMessage },
        new PickupCase { kind = 1, message = HudTexts.Special1PickupMessage },
        new PickupCase { kind = 2, message = HudTexts.Special2PickupMessage },
    };

    private static GameObject Prefab(GameRig rig, int kind)
    {
        if (kind == 0)
            return rig.runner.healthPickupPrefab;
        return kind == 1 ? rig.runner.special1PickupPrefab : rig.runner.special2PickupPrefab;
    }

    // The player's touch takes a pickup once: its effect (health back to 100
    // with the bar's first picture, one more special without limit on its
    // counter), its message, its model gone at once and the pickup 2 s later;
    // an enemy's touch and a second touch of the player take nothing.
    public static IEnumerator APickupIsTakenOnceByThePlayer(GameRig rig)
    {
        foreach (PickupCase c in s_PickupCases)
        {
            rig.Fresh();
            rig.NewGameState();
            rig.NewVitals();
            yield return null;
            string row = Prefab(rig, c.kind).name + ": ";
            GameState.health = 40;
            GameState.specialAmmo1 = 7;
            GameState.specialAmmo2 = 9;
            rig.gameState.ShowHealth();
            rig.gameState.RefreshAmmoHud();
            GameObject pickup = (GameObject)Object.Instantiate(Prefab(rig, c.kind), new Vector3(0.0f, 80.0f, 30.0f),
                Quaternion.identity);
            Pickup script = (Pickup)pickup.GetComponent(typeof(Pickup));
            yield return null;
            Expect.True(script.gameState == rig.gameState, row + "finds the game state");

            GameObject enemy = new GameObject("Walker By");
            enemy.tag = GameTags.Enemy;
            Collider enemyCollider = (Collider)enemy.AddComponent(typeof(SphereCollider));
            script.SendMessage("OnTriggerEnter", enemyCollider, SendMessageOptions.RequireReceiver);
            Expect.False(script.taken, row + "an enemy takes nothing");
            Expect.Equal(40, GameState.health, row + "health after the enemy");

            Collider playerCollider = (Collider)rig.player.AddComponent(typeof(SphereCollider));
            for (int touch = 0; touch < 2; ++touch)
                script.SendMessage("OnTriggerEnter", playerCollider, SendMessageOptions.RequireReceiver);
            float taken = Time.time;
            Expect.True(script.taken, row + "taken");
            Expect.Equal(c.kind == 0 ? 100 : 40, GameState.health, row + "health");
            Expect.Equal(c.kind == 0 ? 0 : 6, rig.BarEntry(), row + "bar");
            Expect.Equal(c.kind == 1 ? 8 : 7, GameState.specialAmmo1, row + "special 1");
            Expect.Equal(c.kind == 2 ? 10 : 9, GameState.specialAmmo2, row + "special 2");
            Expect.Equal("" + GameState.specialAmmo1, RuleProbes.Text(rig.special1Text), row + "special 1 counter");
            Expect.Equal("" + GameState.specialAmmo2, RuleProbes.Text(rig.special2Text), row + "special 2 counter");
            Expect.Equal(c.message, RuleProbes.Text(rig.messageText), row + "message");
            Expect.False(script.pickupModel.active, row + "model gone");
            Object.DestroyImmediate(playerCollider);
            Object.DestroyImmediate(enemy);
            while (Time.time < taken + 2.0f - kFrame)
                yield return null;
            Expect.True(pickup != null, row + "there a frame before 2 s");
            while (Time.time < taken + 2.0f + kFrame)
                yield return null;
            Expect.True(pickup == null, row + "gone a frame after 2 s");
        }
    }
}
