using VeltoEngine;

// The stage game's stick control: the move stick runs the character along
// the view's ground directions, the aim stick turns it to aim and, with the
// stick fire mode (GameState.stickFire 1), fires the primary weapon while
// held. Plays the idle, shooting and run animations on animatedBody; the
// action animation is never interrupted. On a character with a character
// controller, placed at start on one of the start object's transforms.
public class TwinStickShooterControl : MonoBehaviour
{
    public GameObject animatedBody;
    // Enabled while the run animation is started.
    public Behaviour stepEffect;
    public TouchJoystick moveStick;
    public TouchJoystick aimStick;
    // The stick directions are taken along its axes (normally the camera).
    public Transform viewFrame;
    // Metres per second at full deflection.
    public float moveSpeed = 5.0f;
    // x: length factor of the aim vector (0 disables aiming); y unused.
    public Vector2 aimTurnRate = new Vector2(50.0f, 25.0f);
    public Transform ownTransform;
    public CharacterController controller;
    // The aim stick has been held alone since this control last cross-faded
    // to the shooting animation.
    private bool m_AimShotPlayed = false;

    void Start()
    {
        ownTransform = transform;
        controller = (CharacterController)GetComponent(typeof(CharacterController));
        Transform[] points = GameObject.Find(ObjectNames.StartPoint).GetComponentsInChildren<Transform>();
        ownTransform.position = points[Random.Range(0, points.Length)].position;
    }

    void FaceMovement()
    {
        Vector3 movement = controller.velocity;
        movement.y = 0.0f;
        if (movement.magnitude > 0.1f)
            ownTransform.forward = movement;
    }

    public void StopControl()
    {
        moveStick.DisableStick();
        aimStick.DisableStick();
        enabled = false;
    }

    void Update()
    {
        if (GameState.gameOver)
            return;
        if (!ChooseAnimation())
            return;

        Vector2 move = moveStick.axes;
        Vector3 motion = StickMotion.Direction(viewFrame, move) * (moveSpeed * Mathf.Max(Mathf.Abs(move.x), Mathf.Abs(move.y)))
                         + Physics.gravity;
        controller.Move(motion * Time.deltaTime);
        FaceMovement();

        Vector2 aim = aimStick.axes;
        Vector3 aimDirection = StickMotion.Direction(viewFrame, aim) * (aimTurnRate.x * Mathf.Max(Mathf.Abs(aim.x), Mathf.Abs(aim.y)))
                               * (Time.deltaTime * 0.2f);
        if (aimDirection != Vector3.zero)
            ownTransform.forward = aimDirection;

        if (GameState.stickFire == 1)
            GameState.firing = aimStick.IsHeld() && !GameState.reloading;
    }

    // Starts the animation the sticks call for; false when the frame ends
    // there (idle or shooting just started). The shooting animation starts
    // once while the aim stick is held alone, as a press of the fire button
    // starts it: where it plays once (a kick of the gun, which the shots
    // leave along), the idle follows it, instead of a kick started again
    // whenever the last one ended, which made the held stick's shots climb
    // and the gun kick on through a reload.
    bool ChooseAnimation()
    {
        Animation body = animatedBody.animation;
        bool moving = moveStick.IsHeld();
        bool aiming = aimStick.IsHeld();
        bool acting = body.IsPlaying(AnimationNames.StickAction);
        m_AimShotPlayed = m_AimShotPlayed && aiming && !moving;
        if (!moving && !aiming) {
            if (body.IsPlaying(AnimationNames.ModelIdle) || acting || GameState.firing)
                return true;
            stepEffect.enabled = false;
            body.CrossFade(AnimationNames.ModelIdle, 0.5f);
            return false;
        }
        if (!moving) {
            if (body.IsPlaying(AnimationNames.ModelShoot) || acting || m_AimShotPlayed)
                return true;
            stepEffect.enabled = false;
            PlayerModelClips.CrossFadeThenIdle(body, AnimationNames.ModelShoot, 0.3f);
            m_AimShotPlayed = true;
            return false;
        }
        if (!body.IsPlaying(AnimationNames.StickRun) && !acting) {
            body.CrossFade(AnimationNames.StickRun, 0.3f);
            stepEffect.enabled = true;
        }
        return true;
    }
}
