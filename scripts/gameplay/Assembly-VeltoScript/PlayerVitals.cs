using System.Collections;
using VeltoEngine;

// The player's side of the enemies' blows: hurt sound, health, hurt animation
// and a red flash per hit; at no health the player's control stops, a death
// animation plays and the game-over sequence starts on the game state.
public class PlayerVitals : MonoBehaviour
{
    // Its animation plays the hurt and death clips.
    public GameObject playerModel;
    // Disabled at death.
    public Behaviour playerControl;
    public AudioClip deathSound;
    // A full-screen GUI element shown for 0.15 s per hit.
    public Behaviour hurtOverlay;
    public AudioClip[] hurtSounds;
    // Found at start.
    public GameState gameState;

    public void Start()
    {
        gameState = (GameState)GameObject.Find(ScriptNames.GameState).GetComponent(ScriptNames.GameState);
    }

    // The fatal hit starts the game over, whose first step sets
    // GameState.gameOver at once: every later hit, also in the same frame,
    // is ignored. A cleared stage is won: the enemies still strike while its
    // sequence runs, but their blows no longer count, so that a death cannot
    // start the game over beside the clear (both would show their screens,
    // and the game-over level could load after the next stage was saved).
    // An empty hurtSounds array throws before the health changes.
    public void TakeDamage(int damage)
    {
        if (GameState.gameOver || GameState.stageCleared)
            return;
        AudioClip hurtSound = hurtSounds[Random.Range(0, hurtSounds.Length)];
        audio.PlayOneShot(hurtSound, GameState.soundVolume);
        GameState.health -= damage;
        PlayerModelClips.CrossFadeThenIdle(playerModel.animation, AnimationNames.PlayerHurt, 0.3f);
        StartCoroutine_Auto(DamageFlash());
        if (GameState.health <= 0)
        {
            playerControl.enabled = false;
            audio.PlayOneShot(deathSound, GameState.soundVolume);
            int death = Random.Range(1, 3);
            if (death == 1)
                playerModel.animation.CrossFade(AnimationNames.PlayerDeath1, 0.5f);
            else if (death == 2)
                playerModel.animation.CrossFade(AnimationNames.PlayerDeath2, 0.5f);
            GameState.health = 0;
            gameState.StartCoroutine_Auto(gameState.GameOver());
        }
        gameState.ShowHealth();
    }

    public IEnumerator DamageFlash()
    {
        hurtOverlay.enabled = true;
        yield return new WaitForSeconds(0.15f);
        hurtOverlay.enabled = false;
    }
}
