using VeltoEngine;

// The stick-free control scheme: one finger taps or holds on the ground to
// walk the character there, a tap on the jump button jumps, two fingers twist
// (turning cameraPivot about the vertical) or pinch (the CameraDolly's zoom).
// On a character with a character controller.
//
// The gesture of a touch sequence (TrackTouches, once per frame):
//
//   from                          event                                to
//   any                           a frame without touches              Idle (finger slots -1)
//   Idle                          a touch not ended or cancelled       FirstFingerDown
//   FirstFingerDown               a second finger down                 TwoFingersDown
//   FirstFingerDown               the only finger held past
//                                 holdTimeToMove, or lifted            MovingCharacter
//   TwoFingersDown                finger line turned > twistThreshold  Twisting (wins over a pinch)
//   TwoFingersDown                distance changed > pinchThreshold    Pinching
//   TwoFingersDown, Pinching,
//   Twisting                      the first tracked finger gone        WaitingForRelease
//
// walking, walkTarget, velocity and pivotYawTarget survive the resets.
public class TapGestureControl : MonoBehaviour
{
    const float kDegreesToRadians = 0.0174532924f;
    const float kRadiansToDegrees = 57.29578f;

    public GameObject cameraObject;
    public Transform cameraPivot;
    public GUITexture jumpButton;
    public CameraDolly dolly;
    public Camera viewCamera;
    public Transform ownTransform;
    public CharacterController controller;
    // Finger ids, down positions and down frames of the first and second
    // tracked finger.
    public int[] trackedFingers = new int[2];
    public Vector2[] trackedDownPositions = new Vector2[2];
    public int[] trackedDownFrames = new int[2];
    // Metres per second.
    public float walkSpeed = 0.0f;
    public float jumpSpeed = 0.0f;
    // Factor on horizontal motion while airborne.
    public float airControl = 0.25f;
    // A tapped ground point must be farther than this to become the walk target.
    public float minTapDistance = 1.0f;
    // Seconds a single finger stays down before it steers the walk.
    public float holdTimeToMove = 0.25f;
    public bool pinchZoomEnabled = false;
    // Change of finger distance in pixels that starts a pinch.
    public float pinchThreshold = 0.0f;
    // Zoom change per pixel of distance change per second.
    public float pinchZoomRate = 0.0f;
    public bool twistEnabled = false;
    // Degrees between the finger lines that start a twist.
    public float twistThreshold = 1.0f;
    public Vector3 walkTarget;
    public bool walking = false;
    // Wanted world yaw of cameraPivot in degrees, kept in 0..360.
    public float pivotYawTarget = 0.0f;
    public float pivotYawVelocity = 0.0f;
    // Jump and fall velocity.
    public Vector3 velocity = Vector3.zero;
    public TapGestureState state = TapGestureState.Idle;
    // Game time when the first finger went down.
    public float firstTouchTime;

    void Start()
    {
        ownTransform = transform;
        dolly = (CameraDolly)cameraObject.GetComponent(typeof(CameraDolly));
        viewCamera = cameraObject.camera;
        controller = (CharacterController)GetComponent(typeof(CharacterController));
        ResetGestures();
        GameObject startPoint = GameObject.Find(ObjectNames.StartPoint);
        if (startPoint != null)
            ownTransform.position = startPoint.transform.position;
    }

    public void StopControl()
    {
        enabled = false;
    }

    void FaceMovement()
    {
        Vector3 movement = controller.velocity;
        movement.y = 0.0f;
        if (movement.magnitude > 0.1f)
            ownTransform.forward = movement;
    }

    void ApplyTwoFingerGesture(Touch first, Touch second)
    {
        Vector2 line = second.position - first.position;
        Vector2 lastLine = (second.position - second.deltaPosition) - (first.position - first.deltaPosition);
        if (state == TapGestureState.Twisting && twistEnabled) {
            float k = Vector2.Dot(line / line.magnitude, lastLine / lastLine.magnitude);
            if (k < 1.0f) {
                Vector3 turn = Vector3.Cross(new Vector3(line.x, line.y, 0.0f), new Vector3(lastLine.x, lastLine.y, 0.0f));
                pivotYawTarget += Mathf.Acos(k) * kRadiansToDegrees * turn.normalized.z;
                if (pivotYawTarget < 0.0f)
                    pivotYawTarget += 360.0f;
                else if (pivotYawTarget >= 360.0f)
                    pivotYawTarget -= 360.0f;
            }
        } else if (state == TapGestureState.Pinching && pinchZoomEnabled) {
            dolly.zoom += (line.magnitude - lastLine.magnitude) * pinchZoomRate * Time.deltaTime;
        }
    }

    void MoveCharacter()
    {
        if (Input.touchCount == 1 && state == TapGestureState.MovingCharacter)
            SteerWithTouch(Input.GetTouch(0));

        Vector3 motion = Vector3.zero;
        if (walking) {
            motion = walkTarget - ownTransform.position;
            motion.y = 0.0f;
            // The last step covers what remains.
            if (motion.magnitude < 1.0f)
                walking = false;
            else
                motion = motion.normalized * walkSpeed;
        }
        if (!controller.isGrounded) {
            velocity.y += Physics.gravity.y * Time.deltaTime;
            motion.x *= airControl;
            motion.z *= airControl;
        }
        controller.Move((motion + velocity + Physics.gravity) * Time.deltaTime);
        if (controller.isGrounded)
            velocity = Vector3.zero;
        FaceMovement();
    }

    // A held or lifted single finger: a jump on the jump button, else a walk
    // towards the ground under it.
    void SteerWithTouch(Touch touch)
    {
        Vector3 point = touch.position;
        if (controller.isGrounded && jumpButton.HitTest(point)) {
            velocity = controller.velocity;
            velocity.y = jumpSpeed;
            return;
        }
        if (jumpButton.HitTest(point) || touch.phase == TouchPhase.Began)
            return;
        RaycastHit hit;
        if (!Physics.Raycast(viewCamera.ScreenPointToRay(point), out hit))
            return;
        if (Vector3.Distance(hit.point, ownTransform.position) > minTapDistance)
            walkTarget = hit.point;
        walking = true;
    }

    public void ResetGestures()
    {
        state = TapGestureState.Idle;
        trackedFingers[0] = -1;
        trackedFingers[1] = -1;
    }

    void TrackTouches()
    {
        if (Input.touchCount == 0) {
            ResetGestures();
            MoveCharacter();
            return;
        }
        Touch[] touches = Input.touches;
        if (state == TapGestureState.Idle)
            TrackFirstFinger(touches);
        if (state == TapGestureState.FirstFingerDown)
            TrackSecondFingerOrHold(touches);
        if (state == TapGestureState.TwoFingersDown)
            TellTwoFingerGesture(touches);
        if (state == TapGestureState.Pinching || state == TapGestureState.Twisting)
            FollowTwoFingerGesture(touches);
        MoveCharacter();
    }

    void TrackFirstFinger(Touch[] touches)
    {
        for (int i = 0; i < touches.Length; i++) {
            Touch touch = touches[i];
            if (touch.phase == TouchPhase.Ended || touch.phase == TouchPhase.Canceled)
                continue;
            state = TapGestureState.FirstFingerDown;
            firstTouchTime = Time.time;
            TrackFinger(0, touch);
            return;
        }
    }

    void TrackSecondFingerOrHold(Touch[] touches)
    {
        for (int i = 0; i < touches.Length; i++) {
            Touch touch = touches[i];
            if (touch.phase == TouchPhase.Canceled)
                continue;
            if (touches.Length >= 2 && touch.fingerId != trackedFingers[0]) {
                state = TapGestureState.TwoFingersDown;
                TrackFinger(1, touch);
                return;
            }
            if (touches.Length == 1 && touch.fingerId == trackedFingers[0]
                && (Time.time > firstTouchTime + holdTimeToMove || touch.phase == TouchPhase.Ended)) {
                state = TapGestureState.MovingCharacter;
                return;
            }
        }
    }

    void TrackFinger(int slot, Touch touch)
    {
        trackedFingers[slot] = touch.fingerId;
        trackedDownPositions[slot] = touch.position;
        trackedDownFrames[slot] = Time.frameCount;
    }

    // A moved, stationary or ended touch of a tracked finger is that finger's
    // touch of this frame.
    void NoteTrackedTouch(Touch touch, ref bool got0, ref Touch first, ref bool got1, ref Touch second)
    {
        if (touch.phase != TouchPhase.Moved && touch.phase != TouchPhase.Stationary && touch.phase != TouchPhase.Ended)
            return;
        if (touch.fingerId == trackedFingers[0]) {
            got0 = true;
            first = touch;
        } else if (touch.fingerId == trackedFingers[1]) {
            got1 = true;
            second = touch;
        }
    }

    // Both fingers down: a twist when the line between them turned, else a
    // pinch when their distance changed, both measured from where they went
    // down.
    void TellTwoFingerGesture(Touch[] touches)
    {
        bool got0 = false;
        bool got1 = false;
        Touch first = new Touch();
        Touch second = new Touch();
        for (int i = 0; i < touches.Length; i++) {
            Touch touch = touches[i];
            if (touch.phase == TouchPhase.Began) {
                if (touch.fingerId == trackedFingers[0] && trackedDownFrames[0] == Time.frameCount) {
                    got0 = true;
                    first = touch;
                } else if (touch.fingerId != trackedFingers[0] && touch.fingerId != trackedFingers[1]) {
                    // A further finger takes the second slot; the second
                    // finger's down position and frame stay.
                    trackedFingers[1] = touch.fingerId;
                    got1 = true;
                    second = touch;
                }
            }
            NoteTrackedTouch(touch, ref got0, ref first, ref got1, ref second);
        }
        if (!got0) {
            state = TapGestureState.WaitingForRelease;
            return;
        }
        if (!got1)
            return;
        Vector2 downLine = trackedDownPositions[1] - trackedDownPositions[0];
        Vector2 line = second.position - first.position;
        float k = Vector2.Dot(downLine / downLine.magnitude, line / line.magnitude);
        if (k < 1.0f && Mathf.Acos(k) > twistThreshold * kDegreesToRadians)
            state = TapGestureState.Twisting;
        if (state == TapGestureState.TwoFingersDown && Mathf.Abs(downLine.magnitude - line.magnitude) > pinchThreshold)
            state = TapGestureState.Pinching;
    }

    void FollowTwoFingerGesture(Touch[] touches)
    {
        bool got0 = false;
        bool got1 = false;
        Touch first = new Touch();
        Touch second = new Touch();
        for (int i = 0; i < touches.Length; i++)
            NoteTrackedTouch(touches[i], ref got0, ref first, ref got1, ref second);
        if (!got0)
            state = TapGestureState.WaitingForRelease;
        else if (got1)
            ApplyTwoFingerGesture(first, second);
    }

    void Update()
    {
        TrackTouches();
    }

    // The pivot's world yaw eases towards the twist's target along the
    // shorter way round.
    void LateUpdate()
    {
        Vector3 angles = cameraPivot.eulerAngles;
        angles.y = Mathf.DampAngleTowards(angles.y, pivotYawTarget, ref pivotYawVelocity, 0.3f);
        cameraPivot.eulerAngles = angles;
    }
}
