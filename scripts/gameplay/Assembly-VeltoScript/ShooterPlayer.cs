using System.Collections;
using VeltoEngine;

// The first-person player: turns touches (or the keyboard axes and the
// mouse) into the move and look inputs of the MotorDriver on its game
// object, plays the view model's animations and fires a hitscan weapon with
// a clip of clipSize shots, reloading when it is empty.
//
// Touch: a touch that begins inside the move pad steers (its offset from the
// pad's centre), one that begins elsewhere looks around (its movement); a
// touch whose tap count is above 1 fires on either side while it is held.
public class ShooterPlayer : MonoBehaviour
{
    public MotorDriver motor;
    public GameObject model;
    public AudioSource weaponAudio;
    public AudioClip emptySound;
    public AudioClip shotSound;
    public AudioClip reloadSound;
    public Object impactPrefab;
    public Object taggedImpactPrefab;
    public FlashBlink muzzleFlash;
    public GUITexture ammoDisplay;
    public Texture ammoTexture6;
    public Texture ammoTexture5;
    public Texture ammoTexture4;
    public Texture ammoTexture3;
    public Texture ammoTexture2;
    public Texture ammoTexture1;
    public Texture ammoTexture0;
    public GUITexture movePad;
    public bool useTouch = false;
    public int clipSize = 6;
    public int ammo = 6;
    public Vector3 worldMove = Vector3.zero;
    public float lastShotTime = 0.0f;
    public int reloading = 0;
    public float fireInterval = 0.5f;
    public int shownAmmo = 6;
    public bool lookTouchActive = false;
    public Rect padRect = new Rect(0.0f, 0.0f, 0.0f, 0.0f);
    public Vector2 padCenter = Vector2.zero;
    public bool moveTouchActive = false;
    public Vector3 moveInput = Vector3.zero;
    public int lookFingerId = 0;
    public int moveFingerId = 0;
    public Vector2 lookDelta = Vector2.zero;
    public Vector2 moveOffset = Vector2.zero;
    public int moveTapCount = 0;
    public int lookTapCount = 0;

    // The shot's reach; the ray meets every layer but the ignore-raycast layer.
    const float kShotRange = 10000.0f;

    void Start()
    {
        ammo = clipSize;
        SetUpAnimations();
        motor = (MotorDriver)GetComponent(typeof(MotorDriver));
        if (!useTouch)
        {
            Screen.showCursor = false;
            Screen.lockCursor = true;
        }
        PlaceMovePad();
        padRect = movePad.pixelInset;
        padCenter = new Vector2(padRect.x + padRect.width / 2.0f, padRect.y + padRect.height / 2.0f);
    }

    void SetUpAnimations()
    {
        Animation animation = model.animation;
        SetUpAnimation(animation[FirstPersonNames.IdleAnimation], WrapMode.PingPong, -1);
        SetUpAnimation(animation[FirstPersonNames.WalkAnimation], WrapMode.Loop, -1).speed = 1.5f;
        SetUpAnimation(animation[FirstPersonNames.ShootAnimation], WrapMode.Once, 1).speed = 1.2f;
        SetUpAnimation(animation[FirstPersonNames.ReloadAnimation], WrapMode.ClampForever, 2);
        SetUpAnimation(animation[FirstPersonNames.AfterReloadAnimation], WrapMode.Once, 2);
    }

    static AnimationState SetUpAnimation(AnimationState state, WrapMode wrapMode, int layer)
    {
        state.wrapMode = wrapMode;
        state.layer = layer;
        return state;
    }

    // The pad's pixel inset for the screen sizes the game knows; any other
    // keeps the scene's.
    void PlaceMovePad()
    {
        int width = Screen.width;
        int height = Screen.height;
        if (width == 480 && height == 320)
            movePad.pixelInset = new Rect(30.0f, 30.0f, 64.0f, 64.0f);
        else if (width == 800 && height == 480)
            movePad.pixelInset = new Rect(60.0f, 60.0f, 100.0f, 100.0f);
        else if (width == 1024 && height == 600)
            movePad.pixelInset = new Rect(70.0f, 150.0f, 100.0f, 100.0f);
        else if (width == 1024 && height == 768)
            movePad.pixelInset = new Rect(45.0f, 200.0f, 100.0f, 100.0f);
    }

    void Update()
    {
        if (useTouch)
            ReadTouches();
        else
            ReadKeyboardAndMouse();

        if (shownAmmo != ammo)
        {
            ShowAmmo(ammo);
            shownAmmo = ammo;
        }

        if (moveInput != Vector3.zero)
        {
            float length = moveInput.magnitude;
            Vector3 direction = moveInput / length;
            float scale = Mathf.Min(1.0f, length);
            moveInput = direction * (scale * scale);
        }

        worldMove = transform.rotation * moveInput;
        motor.moveInput = worldMove;

        if (worldMove.x != 0.0f || worldMove.z != 0.0f)
            model.animation.CrossFade(FirstPersonNames.WalkAnimation);
        else
            model.animation.CrossFade(FirstPersonNames.IdleAnimation);
    }

    void ReadTouches()
    {
        int count = Input.touchCount;
        for (int i = 0; i < count; ++i)
        {
            Touch touch = Input.GetTouch(i);
            switch (touch.phase)
            {
                case TouchPhase.Began:
                    BeginTouch(touch);
                    break;
                case TouchPhase.Moved:
                    if (moveTouchActive && touch.fingerId == moveFingerId)
                        moveOffset = touch.position - padCenter;
                    else if (lookTouchActive && touch.fingerId == lookFingerId)
                        lookDelta = touch.deltaPosition;
                    break;
                case TouchPhase.Stationary:
                    if (moveTouchActive && touch.fingerId == moveFingerId)
                        moveOffset = touch.position - padCenter;
                    else if (lookTouchActive && touch.fingerId == lookFingerId)
                        lookDelta = Vector2.zero;
                    break;
                case TouchPhase.Ended:
                case TouchPhase.Canceled:
                    EndTouch(touch);
                    break;
            }
        }

        moveInput = new Vector3(moveOffset.x, 0.0f, moveOffset.y);
        motor.lookInput = lookDelta * Time.deltaTime * 0.1f;
        if (moveTapCount > 1 || lookTapCount > 1)
            Fire();
    }

    void BeginTouch(Touch touch)
    {
        bool insidePad = padRect.Contains(touch.position);
        if (!moveTouchActive && insidePad)
        {
            moveTouchActive = true;
            moveFingerId = touch.fingerId;
            moveTapCount = touch.tapCount;
            return;
        }
        if (!lookTouchActive && !insidePad)
        {
            lookTouchActive = true;
            lookFingerId = touch.fingerId;
            lookTapCount = touch.tapCount;
        }
    }

    void EndTouch(Touch touch)
    {
        if (moveTouchActive && touch.fingerId == moveFingerId)
        {
            moveTapCount = 0;
            moveOffset = Vector2.zero;
            moveTouchActive = false;
            moveFingerId = -1;
        }
        else if (lookTouchActive && touch.fingerId == lookFingerId)
        {
            lookTapCount = 0;
            lookDelta = Vector2.zero;
            lookTouchActive = false;
            lookFingerId = -1;
        }
    }

    void ReadKeyboardAndMouse()
    {
        if (Input.GetKeyDown(FirstPersonNames.CursorReleaseKey))
            Screen.lockCursor = false;
        moveInput = new Vector3(Input.GetAxis(FirstPersonNames.HorizontalAxis), 0.0f,
                                Input.GetAxis(FirstPersonNames.VerticalAxis));
        motor.lookInput = new Vector2(Input.GetAxis(FirstPersonNames.MouseXAxis),
                                      Input.GetAxis(FirstPersonNames.MouseYAxis)) * Time.deltaTime;
        if (Input.GetMouseButton(0))
            Fire();
    }

    // The picture for 6 down to 0 shots left; another count changes nothing.
    void ShowAmmo(int count)
    {
        switch (count)
        {
            case 6: ammoDisplay.texture = ammoTexture6; break;
            case 5: ammoDisplay.texture = ammoTexture5; break;
            case 4: ammoDisplay.texture = ammoTexture4; break;
            case 3: ammoDisplay.texture = ammoTexture3; break;
            case 2: ammoDisplay.texture = ammoTexture2; break;
            case 1: ammoDisplay.texture = ammoTexture1; break;
            case 0: ammoDisplay.texture = ammoTexture0; break;
        }
    }

    public void Fire()
    {
        if (reloading > 0 || lastShotTime + fireInterval >= Time.time)
            return;
        if (ammo == 0)
        {
            weaponAudio.PlayOneShot(emptySound);
            StartCoroutine_Auto(Reload());
            return;
        }
        Shoot();
        lastShotTime = Time.time;
    }

    public void Shoot()
    {
        Transform eye = motor.look.pitchTransform;
        RaycastHit hit;
        if (Physics.Raycast(eye.position, eye.forward, out hit, kShotRange))
        {
            Object prefab = hit.collider.CompareTag(GameTags.Impact) ? taggedImpactPrefab : impactPrefab;
            Instantiate(prefab, hit.point, Quaternion.FromToRotation(Vector3.up, hit.normal));
            hit.collider.gameObject.SendMessage(FirstPersonNames.DamageMessage, SendMessageOptions.DontRequireReceiver);
        }
        muzzleFlash.shownFrame = Time.frameCount;
        muzzleFlash.enabled = true;
        model.animation.CrossFade(FirstPersonNames.ShootAnimation, 0.3f);
        weaponAudio.clip = shotSound;
        weaponAudio.Play();
        ammo -= 1;
    }

    public IEnumerator Reload()
    {
        if (ammo == clipSize || reloading > 0)
            yield break;
        reloading = 1;
        weaponAudio.clip = reloadSound;
        weaponAudio.Play();
        model.animation.Play(FirstPersonNames.ReloadAnimation);
        yield return new WaitForSeconds((clipSize - ammo) * 0.4f);
        ammo = clipSize;
        weaponAudio.Stop();
        reloading = 0;
        model.animation.Play(FirstPersonNames.AfterReloadAnimation);
    }
}
