using VeltoEngine;

// The scene of the rules bundle around the scripts under test: its HUD
// texts and screens, health bar, fire button, spawn points, player and gun
// (found by name), and the scripts themselves, made fresh for each rule on
// these objects with the runner's assets. Every rule starts from the
// scripts' initial static values and an empty preferences store, unless it
// keeps the progress of the rule before it (KeepsProgress).
public class GameRig
{
    public readonly GameRuleRunner runner;
    public readonly GUIText killsText;
    public readonly GUIText stageText;
    public readonly GUIText scoreText;
    public readonly GUIText stageTitle;
    public readonly GUIText ammoText;
    public readonly GUIText special1Text;
    public readonly GUIText special2Text;
    public readonly GUIText messageText;
    public readonly Behaviour stageClearScreen;
    public readonly Behaviour gameOverScreen;
    public readonly Behaviour hurtOverlay;
    public readonly HealthBar healthBar;
    public readonly GameObject fireButton;
    public readonly GameObject spawnRoot;
    public readonly GameObject player;
    public readonly GameObject playerModel;
    public readonly Behaviour playerControl;
    public readonly GameObject gun;
    public readonly Renderer muzzleFlash;
    public readonly Behaviour muzzleLight;
    public readonly Transform launchPoint;

    public GameState gameState;
    public WeaponController weapon;
    public PlayerVitals vitals;

    public GameRig(GameRuleRunner runner, bool startAfresh)
    {
        this.runner = runner;
        killsText = Text("Kills Text");
        stageText = Text("Stage Text");
        scoreText = Text("Score Text");
        stageTitle = Text("Stage Title");
        ammoText = Text(ObjectNames.AmmoCounter);
        special1Text = Text(ObjectNames.Special1Counter);
        special2Text = Text(ObjectNames.Special2Counter);
        messageText = Text("Message Text");
        stageClearScreen = GameObject.Find("Stage Clear Screen").guiTexture;
        gameOverScreen = GameObject.Find("Game Over Screen").guiTexture;
        hurtOverlay = GameObject.Find("Hurt Overlay").guiTexture;
        healthBar = (HealthBar)GameObject.Find(ObjectNames.HealthBar).GetComponent(typeof(HealthBar));
        fireButton = GameObject.Find(ObjectNames.FireButton);
        spawnRoot = GameObject.Find("Spawn Root");
        player = GameObject.FindWithTag(GameTags.Player);
        playerModel = GameObject.Find("View Model");
        playerControl = (Behaviour)player.GetComponent(typeof(ControlProbe));
        gun = GameObject.Find("Gun");
        muzzleFlash = GameObject.Find("Muzzle Flash").renderer;
        muzzleLight = (Behaviour)GameObject.Find("Muzzle Flash").GetComponent(typeof(Light));
        launchPoint = GameObject.Find("Launch Point").transform;
        Prepare(startAfresh);
    }

    // Back to the start of a rule: the scripts' statics and the preferences
    // (when afresh), the screens, flags, texts and clips the scripts change,
    // and no clones.
    private void Prepare(bool startAfresh)
    {
        if (startAfresh)
        {
            ResetStatics();
            ClearPreferences();
        }
        stageClearScreen.enabled = false;
        gameOverScreen.enabled = false;
        hurtOverlay.enabled = false;
        playerControl.enabled = true;
        muzzleFlash.enabled = false;
        muzzleLight.enabled = false;
        stageTitle.enabled = false;
        foreach (GUIText text in new GUIText[] { killsText, stageText, scoreText, stageTitle, ammoText, special1Text,
            special2Text, messageText })
            text.text = "";
        playerModel.animation.Stop();
        RemoveClones();
    }

    // The next row of a rule starts afresh: this rig's scripts removed.
    public void Fresh()
    {
        Dismantle();
        Prepare(true);
    }

    // The entry of the bar's pictures it shows (-1 for none of them).
    public int BarEntry()
    {
        Texture shown = healthBar.guiTexture.texture;
        for (int i = 0; i < healthBar.healthTextures.Length; ++i)
        {
            if (healthBar.healthTextures[i] == shown)
                return i;
        }
        return -1;
    }

    private static GUIText Text(string name)
    {
        return GameObject.Find(name).guiText;
    }

    // The values the scripts' static fields hold at process start.
    public static void ResetStatics()
    {
        GameState.stage = 1;
        GameState.stageKills = 0;
        GameState.killsToClear = 0;
        GameState.score = 0;
        GameState.health = 100;
        GameState.reservedCounter = 0;
        GameState.soundVolume = 0.7f;
        GameState.hitDamage = 10.0f;
        GameState.heavyHitDamage = 20.0f;
        GameState.firing = false;
        GameState.reloading = false;
        GameState.ammo = 20;
        GameState.altAmmo = 10;
        GameState.specialAmmo1 = 3;
        GameState.specialAmmo2 = 3;
        GameState.clipSize = 20;
        GameState.altClipSize = 10;
        GameState.weaponIndex = 0;
        GameState.stageCleared = false;
        GameState.gameOver = false;
        GameState.stickFire = 0;
        WeaponController.autoFireInterval = 0.07f;
        WeaponController.autoFireTimer = 0.0f;
    }

    public static readonly string[] ProgressKeys =
    {
        PreferenceKeys.ProgressFlag, PreferenceKeys.Stage, PreferenceKeys.Score, PreferenceKeys.Reserved,
        PreferenceKeys.FireMode, PreferenceKeys.Ammo, PreferenceKeys.Special1, PreferenceKeys.Special2,
        PreferenceKeys.KillsTarget,
    };

    public static void ClearPreferences()
    {
        foreach (string key in ProgressKeys)
            PlayerPrefs.DeleteKey(key);
    }

    // Clones of the runner's prefabs left by earlier rules.
    public static void RemoveClones()
    {
        foreach (string tag in new string[] { GameTags.Enemy, GameTags.Bullet, GameTags.DeadEnemy, GameTags.Stun,
            GameTags.Blast })
        {
            foreach (GameObject clone in GameObject.FindGameObjectsWithTag(tag))
                Object.DestroyImmediate(clone);
        }
    }

    public static int Count(string tag)
    {
        return GameObject.FindGameObjectsWithTag(tag).Length;
    }

    // A game state on a new object named after it, its HUD wired; its Start
    // runs in the next frame (or when the rule calls it).
    public GameState NewGameState()
    {
        GameObject holder = new GameObject(ScriptNames.GameState);
        gameState = (GameState)holder.AddComponent(typeof(GameState));
        gameState.enemyPrefabs = new GameObject[] { runner.enemyPrefab };
        gameState.spawnRoot = spawnRoot;
        gameState.killsText = killsText;
        gameState.stageText = stageText;
        gameState.scoreText = scoreText;
        gameState.stageClearScreen = stageClearScreen;
        gameState.gameOverScreen = gameOverScreen;
        gameState.stageTitle = stageTitle;
        gameState.ammoText = ammoText;
        gameState.special1Text = special1Text;
        gameState.special2Text = special2Text;
        gameState.messageText = messageText;
        return gameState;
    }

    // A weapon on the gun with the runner's prefabs and sounds; its Start
    // runs in the next frame.
    public WeaponController NewWeapon()
    {
        weapon = (WeaponController)gun.AddComponent(typeof(WeaponController));
        weapon.bulletPrefab = runner.bulletPrefab;
        weapon.altBulletPrefab = runner.altBulletPrefab;
        weapon.special1Prefab = runner.special1Prefab;
        weapon.special2Prefab = runner.special2Prefab;
        weapon.shotSound = runner.shotSound;
        weapon.altShotSound = runner.shotSound;
        weapon.reloadSound = runner.reloadSound;
        weapon.altReloadSound = runner.reloadSound;
        weapon.muzzleFlash = muzzleFlash;
        weapon.fireSwitchOff = (Behaviour)gun.GetComponent(typeof(ControlProbe));
        weapon.muzzleLight = muzzleLight;
        weapon.launchPoint = launchPoint;
        return weapon;
    }

    public PlayerVitals NewVitals()
    {
        vitals = (PlayerVitals)player.AddComponent(typeof(PlayerVitals));
        vitals.playerModel = playerModel;
        vitals.playerControl = playerControl;
        vitals.deathSound = runner.deathSound;
        vitals.hurtOverlay = hurtOverlay;
        vitals.hurtSounds = new AudioClip[] { runner.hurtSound, runner.shotSound };
        return vitals;
    }

    // An enemy with its brain at the place, facing +z; its intro starts now,
    // its set-up in the next frame (the game state and the vitals it finds
    // must be there by then).
    public EnemyBrain NewEnemy(Vector3 place)
    {
        GameObject enemy = (GameObject)Object.Instantiate(runner.brainEnemyPrefab, place, Quaternion.identity);
        return (EnemyBrain)enemy.GetComponent(typeof(EnemyBrain));
    }

    // The clones of a prefab of the rules scene, by the clone's name.
    public static int CountClones(GameObject prefab)
    {
        int count = 0;
        foreach (Object candidate in Object.FindObjectsOfType(typeof(GameObject)))
        {
            if (candidate.name == prefab.name + "(Clone)")
                ++count;
        }
        return count;
    }

    // Removes the rule's scripts (their coroutines end with them) and shows
    // the fire button again.
    public void Dismantle()
    {
        if (gameState != null)
            Object.DestroyImmediate(gameState.gameObject);
        if (weapon != null)
            Object.DestroyImmediate(weapon);
        if (vitals != null)
            Object.DestroyImmediate(vitals);
        gameState = null;
        weapon = null;
        vitals = null;
        fireButton.active = true;
        RemoveClones();
    }
}
