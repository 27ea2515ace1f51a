using System.Collections;
using VeltoEngine;

// An enemy of the stage game. From its creation it runs on its own: it plays
// its intro, takes a gait and a strength that grow with the stage, walks
// straight at the player with its character controller, strikes once per
// interval when close, reacts to bullets, to an impact grenade's blast (a
// heavy hit) and to a fuse grenade's (a stun), taunts once the game is over,
// and dies with a sound, a clip, a kill, a score and maybe a dropped pickup.
// Every clip plays on the model's animation, every sound on the enemy's own
// audio source at the effect volume.
public class EnemyBrain : MonoBehaviour
{
    public Transform model;
    public Object hitPrefab;
    public AudioClip[] deathSounds;
    public Object healthPickup;
    public Object specialPickup1;
    public Object specialPickup2;
    public GameObject hitEffectSource;
    public AnimationClip[] introAnimations;
    public AnimationClip[] runAnimations;
    public AudioClip[] introSounds;
    public CharacterController controller;
    public GameObject player;
    public Transform body;
    public PlayerVitals playerVitals;
    public GameState gameState;
    public float speed = 6.0f;
    public float gravity = 20.0f;
    public bool inIntro = false;
    public Vector3 moveDirection = Vector3.zero;
    public int health = 0;
    public int attackDamage = 0;
    public int scoreValue = 0;
    public bool dead = false;
    public bool stunned = false;
    public float attackInterval = 1.2f;
    public float attackTimer = 1.2f;
    public float stunDuration = 4.0f;
    public int strengthLevel = 0;
    public int runIndex = 0;
    public int baseSpeed = 0;

    private const float kReach = 1.5f;
    // The object PlayClipAt makes for one sound.
    private const string kOneShotAudioName = "One shot audio";
    private const float kLongShot = 30.0f;
    // The long-shot bonus is the squared distance times five, at most this:
    // far beyond any arena, and the score's checked sum cannot overflow on it.
    private const float kMaxLongShotBonus = 1000000.0f;
    private const float kHitEffectLifetime = 2.0f;
    private const float kBodyLifetime = 3.0f;
    private const float kPickupLifetime = 10.0f;
    private const float kIntroFade = 0.3f;
    private const float kGaitFade = 0.1f;
    private const float kTauntFade = 1.0f;
    private const float kStrikeFade = 0.1f;
    private const float kHitFade = 0.1f;
    private const float kDeathFade = 0.2f;

    // The intro runs when the enemy is created, before its set-up.
    public void Awake()
    {
        PlayIntro();
    }

    public void Start()
    {
        hitEffectSource = GameObject.Find(ObjectNames.HitEffect);
        strengthLevel = Random.Range(0, 6);
        runIndex = Random.Range(0, runAnimations.Length);
        baseSpeed = 7 + 5 * runIndex;
        health = (int)((double)(float)(10 * strengthLevel) + GameState.stage * (double)0.1f);
        speed = (float)baseSpeed;
        attackDamage = (int)((double)(float)(5 * strengthLevel) + GameState.stage * (double)0.1f);
        scoreValue = 10 * strengthLevel + GameState.stage;
        body = transform;
        controller = (CharacterController)GetComponent(typeof(CharacterController));
        player = GameObject.FindWithTag(GameTags.Player);
        playerVitals = (PlayerVitals)GameObject.Find(GameTags.Player).GetComponent(ScriptNames.PlayerVitals);
        gameState = (GameState)GameObject.Find(ScriptNames.GameState).GetComponent(ScriptNames.GameState);
    }

    public void PlayIntro()
    {
        inIntro = true;
        audio.PlayOneShot(introSounds[Random.Range(0, introSounds.Length)], GameState.soundVolume);
        model.animation.CrossFade(introAnimations[0].name, kIntroFade);
    }

    public void Update()
    {
        Animation clips = model.animation;
        if (!clips.IsPlaying(introAnimations[0].name))
            inIntro = false;
        if (inIntro || stunned)
            return;
        if (GameState.gameOver)
        {
            if (!AnyPlaying(AnimationNames.EnemyTaunt, 3))
                clips.CrossFade(AnimationNames.EnemyTaunt + Random.Range(1, 4), kTauntFade);
            return;
        }
        if (dead)
            return;
        if (AnyPlaying(AnimationNames.EnemyHit, 3))
            return;
        float reach = (body.position - player.transform.position).sqrMagnitude;
        if (reach <= kReach)
        {
            Attack(player);
            return;
        }
        string gait = runAnimations[runIndex].name;
        if (!clips.IsPlaying(gait))
            clips.CrossFade(gait, kGaitFade);
        body.LookAt(player.transform);
        moveDirection = body.TransformDirection(new Vector3(0.0f, 0.0f, 0.1f));
        moveDirection *= speed;
        moveDirection.y -= gravity * Time.deltaTime;
        controller.Move(moveDirection * Time.deltaTime);
    }

    public void Attack(GameObject target)
    {
        if (attackTimer < attackInterval)
        {
            attackTimer += Time.deltaTime;
            return;
        }
        body.LookAt(target.transform);
        if (!AnyPlaying(AnimationNames.EnemyStrike, 2))
            model.animation.CrossFade(AnimationNames.EnemyStrike + Random.Range(1, 3), kStrikeFade);
        playerVitals.TakeDamage(attackDamage);
        attackTimer = 0.0f;
    }

    public void TakeBulletHit()
    {
        if (dead)
            return;
        GameObject effect = (GameObject)Instantiate(hitEffectSource, transform.position, Quaternion.identity);
        Destroy(effect, kHitEffectLifetime);
        PlayHitReaction();
        health = (int)(health - ((double)GameState.hitDamage + 20 * GameState.weaponIndex));
        TakeHitConsequences();
    }

    public void TakeHeavyHit()
    {
        if (dead)
            return;
        PlayHitReaction();
        health = (int)(health - (double)GameState.heavyHitDamage);
        TakeHitConsequences();
    }

    public void OnCollisionEnter(Collision collision)
    {
        if (collision.gameObject.tag == GameTags.Bullet && !dead)
            TakeBulletHit();
    }

    public void OnTriggerEnter(Collider other)
    {
        if (other.gameObject.tag == GameTags.Blast && !dead)
            TakeHeavyHit();
        if (other.gameObject.tag == GameTags.Stun && !dead)
        {
            StartCoroutine_Auto(Stun());
            model.animation.CrossFade(AnimationNames.EnemyTaunt + Random.Range(1, 4), kTauntFade);
        }
    }

    public IEnumerator Stun()
    {
        stunned = true;
        yield return new WaitForSeconds(stunDuration);
        stunned = false;
    }

    // The death step. It is not named after the damage message
    // (FirstPersonNames.DamageMessage), which a blast sends to every collider
    // in its radius: that message is the walkers' death, and would kill an
    // enemy outright whatever its health. A blast harms an enemy only through
    // the grenade's blast and stun tags (OnTriggerEnter).
    public void Perish()
    {
        if (dead)
            return;
        dead = true;
        // A kill after the player's death (a shot or a grenade still under
        // way) belongs to no game: the lost game's figures stay those of its
        // game-over line, on the HUD and in the saved score alike.
        if (!GameState.gameOver)
            CountKill();
        audio.PlayOneShot(deathSounds[Random.Range(0, deathSounds.Length)], GameState.soundVolume);
        gameObject.tag = GameTags.DeadEnemy;
        if (!AnyPlaying(AnimationNames.EnemyDeath, 3))
            model.animation.CrossFade(AnimationNames.EnemyDeath + Random.Range(1, 3), kDeathFade);
        controller.isTrigger = true;
        controller.height = 0.01f;
        controller.radius = 0.01f;
        Vector3 centre = controller.center;
        centre.y = 3.0f;
        controller.center = centre;
        ((Collider)GetComponent(typeof(CapsuleCollider))).enabled = false;
        Destroy(gameObject, kBodyLifetime);
        DropPickup();
    }

    // The kill's count, its score and the long shot's bonus.
    private void CountKill()
    {
        GameState.stageKills += 1;
        gameState.UpdateKills();
        gameState.AddScore(scoreValue);
        float reach = (transform.position - player.transform.position).sqrMagnitude;
        if (reach > kLongShot)
        {
            gameState.StartCoroutine_Auto(gameState.ShowMessage(HudTexts.LongShotMessage));
            float bonus = reach * 5.0f;
            // Also a NaN distance gives the cap rather than a failed conversion.
            if (!(bonus <= kMaxLongShotBonus))
                bonus = kMaxLongShotBonus;
            gameState.AddScore((int)bonus);
        }
        Debug.Log("Kill " + GameState.stageKills + " of " + GameState.killsToClear + ": score " + GameState.score);
    }

    public void DropPickup()
    {
        int roll = Random.Range(0, 99);
        if (roll > 40 - 0.5f * GameState.stage)
            return;
        Object pickup = null;
        int kind = Random.Range(0, 3);
        if (kind == 0 && GameState.health <= 70)
            pickup = healthPickup;
        else if (kind == 1 && GameState.specialAmmo1 < 5)
            pickup = specialPickup1;
        else if (kind == 2 && GameState.specialAmmo2 < 5)
            pickup = specialPickup2;
        if (pickup == null)
            return;
        Vector3 place = transform.position;
        place.y += 1.0f;
        Object dropped = Instantiate(pickup, place, transform.rotation);
        Destroy(dropped, kPickupLifetime);
    }

    public GameObject FindPlayer()
    {
        return GameObject.FindWithTag(GameTags.Player);
    }

    public GameObject FindPlayerInRange()
    {
        GameObject found = GameObject.FindWithTag(GameTags.Player);
        if ((found.transform.position - transform.position).sqrMagnitude < 200.0f)
            return found;
        return null;
    }

    public AudioSource PlayClipAt(AudioClip clip, Vector3 position, float volume)
    {
        GameObject holder = new GameObject(kOneShotAudioName);
        holder.transform.position = position;
        AudioSource source = (AudioSource)holder.AddComponent(typeof(AudioSource));
        source.clip = clip;
        source.volume = volume;
        source.Play();
        Destroy(holder, clip.length);
        return source;
    }

    private void PlayHitReaction()
    {
        if (!AnyPlaying(AnimationNames.EnemyHit, 3))
            model.animation.CrossFade(AnimationNames.EnemyHit + Random.Range(1, 3), kHitFade);
    }

    private void TakeHitConsequences()
    {
        Instantiate(hitPrefab, transform.position, transform.rotation);
        if (health <= 0)
            Perish();
    }

    // Whether one of prefix + 1 .. prefix + count is playing.
    private bool AnyPlaying(string prefix, int count)
    {
        Animation clips = model.animation;
        for (int i = 1; i <= count; i++)
        {
            if (clips.IsPlaying(prefix + i))
                return true;
        }
        return false;
    }
}
